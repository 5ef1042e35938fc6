#pragma once

#include <cstdint>
#include <vector>

// One frame of an input, where it lies and how long it plays.
struct Sample {
    uint64_t offset;
    uint32_t size;
    // In units of the table's timescale.
    uint32_t duration;
    // The first of a run of samples stored back to back (a chunk of the input).
    bool chunkStart;
    // A frame decodes on its own (always so for audio).
    bool sync = true;
    // Shown this long after it is decoded (video frames reordered by B-frames).
    int32_t compositionOffset = 0;
};

// The audio a music file is made of, the same for every kind of input.
struct SampleTable {
    uint32_t timescale = 0;
    // The sample description box (stsd) the music file carries.
    std::vector<uint8_t> description;
    std::vector<Sample> samples;
    // The part of the samples a player plays, in timescale units from the first sample's
    // start: the decoder's lead-in and a frame kept before a cut are skipped, padding after
    // the end is not played.
    uint64_t skip = 0;
    uint64_t length = 0;
    // Counts in units of rate instead, each sample's start and the played span rounded to
    // the nearest unit so that rounding never adds up. Readers turn an edit list into
    // samples to skip only in a timescale of samples.
    void retime(uint32_t rate) {
        if (rate == 0 || rate == timescale)
            return;
        uint64_t end = 0;
        uint64_t endNow = 0;
        for (Sample &sample : samples) {
            end += sample.duration;
            const uint64_t next = rescaled(end, rate, timescale);
            sample.duration = uint32_t(next - endNow);
            endNow = next;
        }
        const uint64_t from = rescaled(skip, rate, timescale);
        length = rescaled(skip + length, rate, timescale) - from;
        skip = from;
        timescale = rate;
    }
    // Plays every sample whole.
    void playAll() {
        skip = 0;
        length = 0;
        for (const Sample &sample : samples)
            length += sample.duration;
    }

private:
    // value in units of from, in units of to, to the nearest.
    static uint64_t rescaled(uint64_t value, uint32_t to, uint32_t from) {
        return value / from * to + (2 * (value % from) * to / from + 1) / 2;
    }
};
