#pragma once

#include "ConversionResult.h"
#include "Mp4AudioTrack.h"
#include "SampleTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Which samples of a track a cut keeps. Cut times are positions on the timeline a player
// shows, so the track's edit list (a delay before it, a media time it starts at) counts.
class Mp4Cut {
public:
    // Cut times in hundredths of a second. The kept samples run from the one during which
    // the start falls to the one during which the stop falls. Written with first and last
    // set; ReversedCut when the stop is not after the start; EmptyCut when the cut lies
    // where the track has no audio.
    static ConversionResult select(const Mp4AudioTrack &track, const std::vector<Sample> &samples,
                                   uint32_t cutStart, uint32_t cutEnd, bool cut, size_t &first,
                                   size_t &last);
    // a * b / c exactly, for b and c below 2^32; the largest value when it does not fit.
    static uint64_t scale(uint64_t a, uint32_t b, uint32_t c);

private:
    enum class Point { Start, End };
    // The media time shown at presentation time (both in the track's units); false when
    // the time shows no media: a start after the last edit, a stop before the first.
    static bool mediaTime(const Mp4AudioTrack &track, uint64_t presentation, Point point,
                          uint64_t &media);
};
