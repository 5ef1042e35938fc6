#pragma once

#include <cstdint>

// The sample tables of the first sound track of a moov box image, checked so that every
// entry they announce lies inside them.
class Mp4AudioTrack {
public:
    // False when a required box is missing or a table is malformed.
    bool find(const uint8_t *moov, uint32_t moovSize);

    const uint8_t *stsd = nullptr;
    const uint8_t *stts = nullptr;
    const uint8_t *stsc = nullptr;
    const uint8_t *stsz = nullptr;
    const uint8_t *stco = nullptr;
    // Sample rate of the mp4a entry, 44100 when there is none.
    uint32_t sampleRate = 44100;

    uint32_t sttsEntries() const;
    uint32_t stscEntries() const;
    uint32_t sampleCount() const;
    uint32_t chunkCount() const;
    uint32_t constantSampleSize() const;

private:
    const uint8_t *findSoundMedia(const uint8_t *moov, uint32_t moovSize) const;
    bool tablesConsistent() const;
    void readSampleRate();
};
