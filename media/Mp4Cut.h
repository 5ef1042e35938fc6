#pragma once

#include "ConversionResult.h"
#include "Mp4AudioTrack.h"
#include "Mp4Timeline.h"
#include "SampleTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The stored samples a music file keeps and the part of them it plays.
struct KeptSpan {
    size_t first = 0;
    size_t last = 0;
    // In the track's units from the start of the first kept sample.
    uint64_t skip = 0;
    uint64_t length = 0;
    // The span asked for goes on past the last stored sample.
    bool reachesEnd = false;
    // Where the kept audio stops on the timeline a player shows, in the track's units.
    uint64_t endsAt = 0;
};

// Which samples of a track a conversion keeps. Times are positions on the timeline a player
// shows, so the track's edit list counts: a delay before the media, the decoder's lead-in
// skipped at its start, padding after its end; and so does where a fragmented file's tracks
// start.
class Mp4Cut {
public:
    // Cut times in hundredths of a second; without a cut, what the edit list shows. The span
    // plays from the exact sample of the start to the exact sample of the stop; the sample
    // before the first one played is kept too, since the decoder needs it. Ready with span
    // set; ReversedCut when the stop is not after the start; EmptyCut when the cut lies where
    // the track has no audio; SplitEdits when it spans edits that do not follow on in the
    // media.
    static ConversionResult select(const Mp4AudioTrack &track, const Mp4Timeline &timeline,
                                   const std::vector<Sample> &samples, uint32_t cutStart,
                                   uint32_t cutEnd, bool cut, KeptSpan &span);
    // a * b / c exactly, for b and c below 2^32; the largest value when it does not fit.
    static uint64_t scale(uint64_t a, uint32_t b, uint32_t c);

private:
    enum class Point { Start, End };
    // The media time shown at presentation time (both in the track's units, from the start
    // of the movie's and the media's timelines); false when
    // the time shows no media: a start after the last edit, a stop before the first.
    static bool mediaTime(const Mp4AudioTrack &track, uint64_t presentation, Point point,
                          uint64_t &media);
    // The media the edit list shows as a whole: from its first media time to the end of
    // its last edit with media.
    static void shownMedia(const Mp4AudioTrack &track, uint64_t &from, uint64_t &to);
    // Whether the edits shown between two presentation times (the track's units) play one
    // run of media: each edit with media goes on where the one before it ended, with no
    // empty edit between them.
    static bool oneRun(const Mp4AudioTrack &track, uint64_t from, uint64_t to);
};
