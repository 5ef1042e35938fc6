#pragma once

#include "MergedTrack.h"

#include <cstdint>
#include <vector>

// Places the tracks of a merged file on its timeline so that they start together as in
// their sources. Each source's edit list is kept, moved to media that now starts at decode
// time 0 (a fragmented source's first fragment may start later), and limited to the media
// there is. The tracks keep their distance from each other; the earliest starts at 0, as
// players show the sources.
class MergeTimeline {
public:
    // firstDecodeTimes: per track, in its units, the decode time of its first sample in its
    // source. Sets the tracks' edits, durations in movieTimescale.
    static void place(std::vector<MergedTrack> &tracks,
                      const std::vector<uint64_t> &firstDecodeTimes, uint32_t movieTimescale);

private:
    // A run of media the source's edit list shows: from at on its timeline, length units of
    // media from mediaTime (all in the track's units; media times from the first sample).
    struct Shown {
        uint64_t at;
        uint64_t length;
        uint64_t mediaTime;
    };
    static std::vector<Shown> shownMedia(const MergedTrack &track, uint64_t firstDecodeTime);
};
