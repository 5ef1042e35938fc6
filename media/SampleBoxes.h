#pragma once

#include "BoxWriter.h"
#include "SampleTable.h"

#include <cstdint>
#include <utility>
#include <vector>

// The sample table boxes of a track, written from its samples and its chunks (runs of
// samples stored back to back in the written file).
class SampleBoxes {
public:
    // stts: runs of equal durations.
    static void timeToSample(BoxWriter &out, const std::vector<Sample> &samples);
    // stsz: one size a sample.
    static void sampleSizes(BoxWriter &out, const std::vector<Sample> &samples);
    // ctts, when a sample is shown later than it is decoded: runs of equal offsets, in
    // version 1 when an offset is negative.
    static void compositionOffsets(BoxWriter &out, const std::vector<Sample> &samples);
    // stss, when not every sample is a sync sample.
    static void syncSamples(BoxWriter &out, const std::vector<Sample> &samples);

    // stsc: runs of chunks with the same number of samples (a chunk's member samples),
    // closed by an entry for the last chunk.
    template <class Chunks> static void sampleToChunk(BoxWriter &out, const Chunks &chunks) {
        std::vector<std::pair<uint32_t, uint32_t>> runs; // first chunk, samples per chunk
        for (uint32_t c = 0; c < chunks.size(); ++c)
            if (runs.empty() || runs.back().second != chunks[c].samples)
                runs.push_back({c + 1, chunks[c].samples});
        if (!runs.empty() && runs.back().first != chunks.size())
            runs.push_back({uint32_t(chunks.size()), chunks.back().samples});
        writeSampleToChunk(out, runs);
    }

private:
    static void writeSampleToChunk(BoxWriter &out,
                                   const std::vector<std::pair<uint32_t, uint32_t>> &runs);
};
