#include "Mp4Cut.h"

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
        const bool open = edit.duration == 0 && i + 1 == edits.size();
        const uint64_t length =
            open ? forever : scale(edit.duration, track.timescale(), track.movieTimescale());
        const bool inside = presentation - position < length;
        if (edit.mediaTime < 0) {
            if (inside) {
                // A time in an empty edit shows nothing: a start moves on to the next
                // media, a stop back to the last.
                if (point == Point::End) {
                    media = shownUntil - 1;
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

ConversionResult Mp4Cut::select(const Mp4AudioTrack &track, const std::vector<Sample> &samples,
                                uint32_t cutStart, uint32_t cutEnd, bool cut, size_t &first,
                                size_t &last) {
    first = 0;
    last = samples.size() - 1;
    if (!cut)
        return ConversionResult::Written;
    if (cutEnd <= cutStart)
        return ConversionResult::ReversedCut;
    // Cut times are hundredths of a second; both products fit in 64 bits.
    const uint64_t startAt = uint64_t(cutStart) * track.timescale() / 100;
    const uint64_t endAt = uint64_t(cutEnd) * track.timescale() / 100;
    uint64_t startTime = 0;
    uint64_t endTime = 0;
    if (!mediaTime(track, startAt, Point::Start, startTime) ||
        !mediaTime(track, endAt, Point::End, endTime) || endTime < startTime)
        return ConversionResult::EmptyCut;
    uint64_t time = 0;
    bool started = false;
    for (size_t j = 0; j < samples.size(); ++j) {
        const uint64_t end = add(time, samples[j].duration);
        if (!started && startTime < end) {
            first = j;
            started = true;
        }
        if (endTime < end) {
            last = j;
            break;
        }
        time = end;
    }
    return started ? ConversionResult::Written : ConversionResult::EmptyCut;
}
