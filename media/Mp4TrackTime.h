#pragma once

#include "Mp4Box.h"

#include <cstdint>
#include <vector>

// The timing of one track of a moov: its units and the edit list that places its media on
// the movie's timeline.
struct Mp4TrackTime {
    struct Edit {
        // In the movie's timescale; 0 in the last edit of a fragmented file means "all".
        uint64_t duration;
        // In the track's timescale; negative for an empty edit (time with no media).
        int64_t mediaTime;
    };

    uint32_t trackId = 0;
    uint32_t timescale = 0;
    uint32_t movieTimescale = 0;
    std::vector<Edit> edits;

    // Reads the track's header, media header and edit list; false when they are damaged.
    bool read(const Mp4Box &trak, uint32_t movieUnits);
    // The time (track units) from which the media at or after media time first shows;
    // without an edit list the two are the same.
    uint64_t shownFrom(uint64_t media) const;
    // An edit's length in the track's units.
    uint64_t length(const Edit &edit) const;
};
