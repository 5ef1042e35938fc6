#pragma once

#include "ByteSource.h"

#include <cstdint>

// How far an MP4 file reaches by its own structure, and how far it says it should. A file cut
// between two boxes, or between two fragments, looks whole box by box; the duration the movie
// announces (mehd) and the segment index (sidx), whose references run to the end of the
// media and add up to its duration, tell more. (A random access index, mfra, comes last and
// so is never held by a file cut short.)
struct Mp4Reach {
    // The top-level boxes fill the file exactly and one of them is a moov.
    bool boxesWhole = false;
    // Where the segment index says the media ends; 0 when there is none.
    uint64_t indexedBytes = 0;
    // The duration announced by mehd or the segment index; -1 when neither says.
    double announcedSeconds = -1;
    // Where the held fragments of the AAC track end; -1 for a file without fragments or
    // without such a track.
    double audioSeconds = -1;

    // A track may end a frame or two before the movie does; a cut is far more.
    static constexpr double slackSeconds = 2.0;

    static Mp4Reach of(ByteSource &file);

    // Whole by its boxes, holding all the index references and all the announced duration.
    bool isWhole(uint64_t fileSize) const;
};
