#pragma once

#include "Mp4Track.h"
#include "SampleTable.h"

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
    // Durations in the merged movie's timescale, media times in the track's; none when the
    // media plays as it is, as in a source without an edit list.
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
    // Where the last sample to be shown ends, from the first sample's decode time: later
    // than the decode times' end when samples are reordered.
    uint64_t compositionEnd() const {
        uint64_t decoded = 0;
        uint64_t end = 0;
        for (const Sample &sample : samples) {
            const int64_t shown = int64_t(decoded) + sample.compositionOffset;
            decoded += sample.duration;
            if (shown + int64_t(sample.duration) > int64_t(end))
                end = uint64_t(shown + int64_t(sample.duration));
        }
        return end;
    }
};
