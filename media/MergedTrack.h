#pragma once

#include "Mp4Track.h"
#include "SampleTable.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// One track of a merged file: where it comes from, its samples and how they are laid out
// and placed on the merged file's timeline.
struct MergedTrack {
    enum class Kind { Video, Audio };
    // A run of samples stored back to back in the merged file's media data.
    struct Chunk {
        // From the start of the media data.
        uint64_t offset;
        uint32_t samples;
    };

    Kind kind = Kind::Video;
    // The track read, for its header fields and timescale.
    const Mp4Track *source = nullptr;
    // The sample description box, whole.
    std::vector<uint8_t> description;
    // Offsets are those of the source the merge copies from.
    std::vector<Sample> samples;
    // Durations in the merged movie's timescale, media times in the track's.
    std::vector<Mp4Track::Edit> edits;
    // How long the track shows, in the merged movie's timescale.
    uint64_t duration = 0;
    std::vector<Chunk> chunks;

    uint64_t mediaDuration() const {
        uint64_t total = 0;
        for (const Sample &sample : samples)
            total += sample.duration;
        return total;
    }
    // Where the first sample to be shown starts and where the last one ends, from the first
    // sample's decode time: later than the decode times when samples are reordered.
    void composition(uint64_t &start, uint64_t &end) const {
        int64_t decoded = 0;
        int64_t first = INT64_MAX;
        int64_t last = 0;
        for (const Sample &sample : samples) {
            const int64_t shown = decoded + sample.compositionOffset;
            first = std::min(first, shown);
            last = std::max(last, shown + int64_t(sample.duration));
            decoded += sample.duration;
        }
        start = uint64_t(std::clamp<int64_t>(first, 0, last));
        end = uint64_t(last);
    }
};
