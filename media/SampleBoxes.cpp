/*
 * Writes the stts, stsz, ctts, stss and stsc sample table boxes through BoxWriter. Consecutive
 * equal sample values are folded into (count, value) runs where a box uses them. ctts is left out
 * when one run of zero offsets covers the samples, and stss when every sample is sync.
 */
#include "SampleBoxes.h"

namespace {
// Runs of samples that share a value, as (count, value) pairs.
template <class Value>
std::vector<std::pair<uint32_t, Value>> runsOf(const std::vector<Sample> &samples,
                                               Value (*valueOf)(const Sample &)) {
    std::vector<std::pair<uint32_t, Value>> runs;
    for (const Sample &sample : samples) {
        const Value value = valueOf(sample);
        // A new run starts whenever the value changes: durations 1024, 1024, 512 give (2,1024) and
        // (1,512).
        if (runs.empty() || runs.back().second != value)
            runs.push_back({0, value});
        ++runs.back().first;
    }
    return runs;
}
} // namespace

void SampleBoxes::timeToSample(BoxWriter &out, const std::vector<Sample> &samples) {
    const auto runs =
        runsOf<uint32_t>(samples, [](const Sample &sample) { return sample.duration; });
    out.openFull("stts", 0);
    out.put32(uint32_t(runs.size()));
    for (const auto &run : runs) {
        out.put32(run.first);
        out.put32(run.second);
    }
    out.close();
}

void SampleBoxes::sampleSizes(BoxWriter &out, const std::vector<Sample> &samples) {
    out.openFull("stsz", 0);
    // A default size of 0 means that each sample's own size follows.
    out.put32(0);
    out.put32(uint32_t(samples.size()));
    for (const Sample &sample : samples)
        out.put32(sample.size);
    out.close();
}

void SampleBoxes::compositionOffsets(BoxWriter &out, const std::vector<Sample> &samples) {
    const auto runs =
        runsOf<int32_t>(samples, [](const Sample &sample) { return sample.compositionOffset; });
    bool negative = false;
    for (const auto &run : runs)
        negative = negative || run.second < 0;
    if (runs.size() == 1 && runs.front().second == 0)
        return;
    out.open("ctts");
    // Version and flags are written by hand because the version depends on the offsets: 1 when any
    // is negative, which readers take as signed offsets.
    out.put8(negative ? 1 : 0);
    out.zeros(3);
    out.put32(uint32_t(runs.size()));
    for (const auto &run : runs) {
        out.put32(run.first);
        out.put32(uint32_t(run.second));
    }
    out.close();
}

void SampleBoxes::syncSamples(BoxWriter &out, const std::vector<Sample> &samples) {
    std::vector<uint32_t> syncs;
    // Sync samples are listed by number counted from 1: with samples 0 and 2 sync, the list is 1,
    // 3.
    for (uint32_t i = 0; i < samples.size(); ++i)
        if (samples[i].sync)
            syncs.push_back(i + 1);
    // With every sample sync, no box is written, which readers take as all samples being sync.
    if (syncs.size() == samples.size())
        return;
    out.openFull("stss", 0);
    out.put32(uint32_t(syncs.size()));
    for (uint32_t number : syncs)
        out.put32(number);
    out.close();
}

void SampleBoxes::writeSampleToChunk(BoxWriter &out,
                                     const std::vector<std::pair<uint32_t, uint32_t>> &runs) {
    out.openFull("stsc", 0);
    out.put32(uint32_t(runs.size()));
    for (const auto &run : runs) {
        out.put32(run.first);
        out.put32(run.second);
        // Every run uses sample description 1.
        out.put32(1);
    }
    out.close();
}
