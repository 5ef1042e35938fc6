/*
 * Rebuilds each merged track's edit list on a shared timeline. shownMedia works in the track's own
 * units: it clips each source edit to the composition span of the samples there are and re-bases
 * media times to the first sample. place converts each run's start and length to the movie's
 * timescale, takes the earliest track start as zero, writes an empty edit before any run that
 * starts later, and sets each track's duration. Sums go through add so that huge edit times
 * saturate instead of wrapping.
 */
#include "MergeTimeline.h"

#include "Mp4Cut.h"

#include <algorithm>

namespace {
constexpr uint64_t forever = UINT64_MAX;

// Saturating sum: a result past the largest uint64 value stays at forever, so the min and max
// comparisons below keep their order.
uint64_t add(uint64_t a, uint64_t b) {
    return b > forever - a ? forever : a + b;
}
} // namespace

std::vector<MergeTimeline::Shown> MergeTimeline::shownMedia(const MergedTrack &track,
                                                            uint64_t firstDecodeTime) {
    const Mp4TrackTime &time = track.source->time();
    uint64_t compositionStart = 0;
    uint64_t compositionEnd = 0;
    track.composition(compositionStart, compositionEnd);
    // Without an edit list the media shows at its composition times: a first frame shown
    // after its decode time starts the track that much later.
    if (time.edits.empty())
        return {{add(firstDecodeTime, compositionStart), compositionEnd - compositionStart,
                 compositionStart}};
    // The span of media present, on the source's media timeline, which is where the edits' media
    // times point.
    const uint64_t begin = firstDecodeTime;
    const uint64_t end = add(begin, compositionEnd);
    std::vector<Shown> shown;
    uint64_t position = 0;
    for (const Mp4Track::Edit &edit : time.edits) {
        const uint64_t length = time.length(edit);
        // A negative media time marks an empty edit: it shows nothing but still moves position on
        // by its length.
        if (edit.mediaTime >= 0) {
            // Example: begin 0, end 120, an edit of length 100 at media time 50 gives from 50 and
            // to 120, so a run at position plus 0, 70 units long, with media time 50.
            const uint64_t from = std::max(uint64_t(edit.mediaTime), begin);
            const uint64_t to = std::min(add(uint64_t(edit.mediaTime), length), end);
            if (from < to)
                shown.push_back(
                    {add(position, from - uint64_t(edit.mediaTime)), to - from, from - begin});
        }
        position = add(position, length);
    }
    // An edit list that shows none of the media there is: all of it plays.
    if (shown.empty())
        shown.push_back({0, compositionEnd - compositionStart, compositionStart});
    return shown;
}

void MergeTimeline::place(std::vector<MergedTrack> &tracks,
                          const std::vector<uint64_t> &firstDecodeTimes, uint32_t movieTimescale) {
    std::vector<std::vector<Shown>> shown;
    // Starts at forever so that the first track's start lowers it.
    uint64_t zero = forever;
    for (size_t t = 0; t < tracks.size(); ++t) {
        shown.push_back(shownMedia(tracks[t], firstDecodeTimes[t]));
        // shownMedia never returns an empty list, so front() exists for every track.
        zero = std::min(zero, Mp4Cut::scale(shown.back().front().at, movieTimescale,
                                            tracks[t].source->timescale()));
    }
    for (size_t t = 0; t < tracks.size(); ++t) {
        const uint32_t timescale = tracks[t].source->timescale();
        std::vector<Mp4Track::Edit> &edits = tracks[t].edits;
        edits.clear();
        uint64_t position = zero;
        for (const Shown &run : shown[t]) {
            const uint64_t at = Mp4Cut::scale(run.at, movieTimescale, timescale);
            // A run starting after the current position is preceded by an empty edit filling the
            // gap.
            if (at > position)
                edits.push_back({at - position, -1});
            const uint64_t length = Mp4Cut::scale(run.length, movieTimescale, timescale);
            edits.push_back({length, int64_t(run.mediaTime)});
            // Example: zero 0 and one run at 100 lasting 50 give edits {100, -1} and {50,
            // mediaTime}, position 150 and a duration of 150.
            position = std::max(position, at) + length;
        }
        tracks[t].duration = position - zero;
    }
}
