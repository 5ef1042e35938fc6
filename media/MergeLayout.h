#pragma once

#include "ByteRange.h"
#include "MergedTrack.h"

#include <vector>

// Where the samples of a merged file's tracks go in its media data: each track is cut into
// chunks of about half a second, and the chunks of all tracks follow one another in the
// order of their decode times.
class MergeLayout {
public:
    // Fills in the tracks' chunks; returns the ranges of the input, in the order they are
    // copied, that form the media data.
    static std::vector<ByteRange> layOut(std::vector<MergedTrack> &tracks);
};
