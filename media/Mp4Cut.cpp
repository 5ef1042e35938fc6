#include "Mp4Cut.h"

#include <algorithm>

namespace {
constexpr uint64_t forever = UINT64_MAX;

uint64_t add(uint64_t a, uint64_t b) {
    return b > forever - a ? forever : a + b;
}
} // namespace

uint64_t Mp4Cut::scale(uint64_t a, uint32_t b, uint32_t c) {
    const uint64_t whole = a / c;
    const uint64_t rest = a % c; // below 2^32, so rest * b fits
    if (whole != 0 && b > forever / whole)
        return forever;
    return add(whole * b, rest * b / c);
}

bool Mp4Cut::mediaTime(const Mp4AudioTrack &track, uint64_t presentation, Point point,
                       uint64_t &media) {
    const std::vector<Mp4AudioTrack::Edit> &edits = track.edits();
    if (edits.empty()) {
        media = presentation;
        return true;
    }
    uint64_t position = 0;
    bool shownBefore = false;
    uint64_t shownUntil = 0; // media time just after the last edit passed
    for (size_t i = 0; i < edits.size(); ++i) {
        const Mp4AudioTrack::Edit &edit = edits[i];
        const uint64_t length = track.time().length(edit);
        const bool inside = presentation - position < length;
        if (edit.mediaTime < 0) {
            if (inside) {
                // A time in an empty edit shows nothing: a start moves on to the next
                // media, a stop back to the last.
                if (point == Point::End) {
                    media = shownUntil;
                    return shownBefore;
                }
                for (size_t next = i + 1; next < edits.size(); ++next) {
                    if (edits[next].mediaTime >= 0) {
                        media = uint64_t(edits[next].mediaTime);
                        return true;
                    }
                }
                return false;
            }
        } else {
            if (inside) {
                media = add(uint64_t(edit.mediaTime), presentation - position);
                return true;
            }
            shownBefore = true;
            shownUntil = add(uint64_t(edit.mediaTime), length);
        }
        position = add(position, length);
    }
    // After the last edit: a stop keeps everything to the end, a start finds nothing.
    media = forever;
    return point == Point::End && shownBefore;
}

void Mp4Cut::shownMedia(const Mp4AudioTrack &track, uint64_t &from, uint64_t &to) {
    from = 0;
    to = forever;
    bool found = false;
    for (const Mp4AudioTrack::Edit &edit : track.edits()) {
        if (edit.mediaTime < 0)
            continue;
        if (!found)
            from = uint64_t(edit.mediaTime);
        found = true;
        to = add(uint64_t(edit.mediaTime), track.time().length(edit));
    }
}

bool Mp4Cut::oneRun(const Mp4AudioTrack &track, uint64_t from, uint64_t to) {
    uint64_t position = 0;
    bool shown = false;
    bool gap = false;
    uint64_t shownUntil = 0;
    for (const Mp4AudioTrack::Edit &edit : track.edits()) {
        const uint64_t length = track.time().length(edit);
        const bool overlaps = length > 0 && position < to && add(position, length) > from;
        position = add(position, length);
        if (!overlaps)
            continue;
        if (edit.mediaTime < 0) {
            gap = shown;
            continue;
        }
        if (shown && (gap || uint64_t(edit.mediaTime) != shownUntil))
            return false;
        shown = true;
        shownUntil = add(uint64_t(edit.mediaTime), length);
    }
    return true;
}

ConversionResult Mp4Cut::select(const Mp4AudioTrack &track, const Mp4Timeline &timeline,
                                const std::vector<Sample> &samples, uint32_t cutStart,
                                uint32_t cutEnd, bool cut, KeptSpan &span) {
    const uint64_t zero = timeline.zero(track.timescale());
    uint64_t from = 0;
    uint64_t to = 0;
    shownMedia(track, from, to);
    if (cut && cutEnd <= cutStart)
        return ConversionResult::ReversedCut;
    // Cut times are hundredths of a second; both products fit in 64 bits.
    const uint64_t startAt = cut ? add(uint64_t(cutStart) * track.timescale() / 100, zero) : 0;
    const uint64_t endAt = cut ? add(uint64_t(cutEnd) * track.timescale() / 100, zero) : forever;
    if (!oneRun(track, startAt, endAt))
        return ConversionResult::SplitEdits;
    if (cut) {
        uint64_t startTime = 0;
        uint64_t endTime = 0;
        if (!mediaTime(track, startAt, Point::Start, startTime) ||
            !mediaTime(track, endAt, Point::End, endTime))
            return ConversionResult::EmptyCut;
        from = std::max(from, startTime);
        to = std::min(to, endTime);
    }
    // Media times count from the decode time of the first stored sample.
    const uint64_t first = timeline.firstDecodeTime(track.trackId());
    from = from > first ? from - first : 0;
    to = to == forever ? forever : to > first ? to - first : 0;
    uint64_t total = 0;
    for (const Sample &sample : samples)
        total += sample.duration;
    span.reachesEnd = to >= total;
    to = std::min(to, total);
    if (to <= from)
        return ConversionResult::EmptyCut;

    // The sample during which from falls, the one before it, and the one that holds the
    // last unit played.
    uint64_t time = 0;
    uint64_t firstStart = 0;
    size_t j = 0;
    for (; j < samples.size() && time + samples[j].duration <= from; ++j) {
        firstStart = time;
        time += samples[j].duration;
    }
    span.first = j > 0 ? j - 1 : 0;
    if (j == 0)
        firstStart = 0;
    for (; j < samples.size() && time + samples[j].duration < to; ++j)
        time += samples[j].duration;
    // A stop at the end keeps every sample, those lasting no time after the last one too (a
    // fragment's last sample whose successor was never written has no known duration).
    span.last = span.reachesEnd ? samples.size() - 1 : std::min(j, samples.size() - 1);
    span.skip = from - firstStart;
    span.length = to - from;
    const uint64_t endsAt = track.time().shownFrom(first + to);
    span.endsAt = endsAt > zero ? endsAt - zero : 0;
    return ConversionResult::Ready;
}
