/*
 * Reads a track's id, timescale and edit list from its trak box, then maps media times onto the
 * shown timeline by walking the edits in order, with length giving each edit's span.
 */
#include "Mp4TrackTime.h"

#include "BigEndian.h"
#include "Mp4Cut.h"

namespace {
constexpr uint64_t forever = UINT64_MAX;
} // namespace

bool Mp4TrackTime::read(const Mp4Box &trak, uint32_t movieUnits) {
    movieTimescale = movieUnits;
    edits.clear();
    if (!trak.child("tkhd").versionedField(12, 20, trackId) ||
        !trak.child("mdia").child("mdhd").versionedField(12, 20, timescale) || timescale == 0 ||
        movieTimescale == 0)
        return false;
    const Mp4Box elst = trak.child("edts").child("elst");
    if (!elst)
        return true;
    // Version 1 entries hold a 64-bit duration and media time (20 bytes); any other version is
    // read as 32-bit (12 bytes).
    const bool wide = elst.contentSize() > 0 && elst.content()[0] == 1;
    const uint64_t entrySize = wide ? 20 : 12;
    if (!elst.holdsTable(4, entrySize))
        return false;
    const uint32_t count = readBe32(elst.content() + 4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *entry = elst.content() + 8 + entrySize * i;
        if (wide)
            edits.push_back({readBe64(entry), int64_t(readBe64(entry + 8))});
        else
            edits.push_back({readBe32(entry), int64_t(int32_t(readBe32(entry + 4)))});
    }
    return true;
}

uint64_t Mp4TrackTime::length(const Edit &edit) const {
    // Only a zero duration in the last edit counts as open-ended.
    const bool open = edit.duration == 0 && &edit == &edits.back();
    return open ? forever : Mp4Cut::scale(edit.duration, timescale, movieTimescale);
}

uint64_t Mp4TrackTime::shownFrom(uint64_t media) const {
    if (edits.empty())
        return media;
    uint64_t position = 0;
    for (const Edit &edit : edits) {
        const uint64_t shown = length(edit);
        if (edit.mediaTime >= 0 && shown > 0) {
            const uint64_t begin = uint64_t(edit.mediaTime);
            // Media before this edit's start first shows where the edit begins. With one edit of
            // mediaTime 50 and length 100, media 30 maps to 0 and media 80 to 30.
            if (media < begin)
                return position;
            if (media - begin < shown)
                return position + (media - begin);
        }
        // Saturates at forever, so later edits add nothing after an open-ended one.
        position = shown > forever - position ? forever : position + shown;
    }
    return position;
}
