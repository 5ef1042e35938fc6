#pragma once

#include "ByteRange.h"

#include <cstdint>
#include <vector>

class Mp4AudioTrack;

// Works out which samples of an audio track a cut keeps, where their bytes lie in the
// input, and the sample tables that describe exactly those samples.
class Mp4TableCutter {
public:
    // The kept samples run from the one during which startTime falls to the one during
    // which endTime falls (media time units); an endTime of 0 runs to the last sample.
    // False when the tables disagree with each other or with an input of inputSize bytes.
    bool cut(const Mp4AudioTrack &track, uint64_t startTime, uint64_t endTime, uint64_t inputSize);

    const std::vector<uint8_t> &stts() const { return stts_; }
    const std::vector<uint8_t> &stsc() const { return stsc_; }
    const std::vector<uint8_t> &stsz() const { return stsz_; }
    const std::vector<uint8_t> &stco() const { return stco_; }
    uint32_t duration() const { return duration_; }
    uint32_t mediaSize() const { return uint32_t(mediaSize_); }
    // The kept bytes of each output chunk, in order.
    const std::vector<ByteRange> &ranges() const { return ranges_; }

private:
    struct StscEntry {
        uint32_t firstChunk;
        uint32_t samplesPerChunk;
    };

    bool findSamples(uint64_t startTime, uint64_t endTime);
    bool findChunks();
    bool measureChunks(uint64_t inputSize);
    bool buildTables();
    void buildTimeToSample();
    void buildSampleToChunk();
    std::vector<StscEntry> sampleToChunkEntries() const;
    uint32_t sampleSize(uint64_t sample) const;
    uint64_t bytesOfSamples(uint64_t firstSample, uint64_t count) const;

    const Mp4AudioTrack *track_ = nullptr;
    uint64_t firstSample_ = 0;
    uint64_t lastSample_ = 0;
    std::vector<uint32_t> samplesPerChunk_;
    uint32_t startChunk_ = 0;
    uint32_t endChunk_ = 0;
    uint32_t startPosition_ = 0;
    uint32_t endPosition_ = 0;
    uint32_t startEntry_ = 0;
    uint64_t mediaSize_ = 0;
    uint32_t duration_ = 0;
    std::vector<ByteRange> ranges_;
    std::vector<uint8_t> stts_;
    std::vector<uint8_t> stsc_;
    std::vector<uint8_t> stsz_;
    std::vector<uint8_t> stco_;
};
