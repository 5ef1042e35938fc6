/*
 * Keeps one timing record for each readable trak of a moov, marked started when its own tables
 * hold samples. noteDecodeTime marks the rest from their first fragment, and zero takes the
 * earliest shown start among started tracks. readTracks must run first, since it clears the list
 * and the later calls only find tracks it kept.
 */
#include "Mp4Timeline.h"

#include "BigEndian.h"
#include "Mp4Cut.h"

#include <algorithm>

namespace {
// Whether a track's sample tables hold samples (stsz or stz2 count them).
bool holdsSamples(const Mp4Box &trak) {
    const Mp4Box stbl = trak.child("mdia").child("minf").child("stbl");
    for (const char *type : {"stsz", "stz2"}) {
        const Mp4Box sizes = stbl.child(type);
        // The count sits 8 bytes into the content; the first of the two boxes present decides.
        if (sizes.contentSize() >= 12)
            return readBe32(sizes.content() + 8) != 0;
    }
    return false;
}
} // namespace

void Mp4Timeline::readTracks(const Mp4Box &moov, uint32_t movieTimescale) {
    tracks_.clear();
    for (int n = 1;; ++n) {
        const Mp4Box trak = moov.child("trak", 0, n);
        if (!trak)
            return;
        Track track;
        if (!track.time.read(trak, movieTimescale))
            continue;
        track.started = holdsSamples(trak);
        tracks_.push_back(track);
    }
}

void Mp4Timeline::noteDecodeTime(uint32_t trackId, uint64_t decodeTime) {
    for (Track &track : tracks_) {
        // A track already started, by moov samples or an earlier fragment, keeps its value.
        if (track.time.trackId == trackId && !track.started) {
            track.started = true;
            track.firstDecodeTime = decodeTime;
        }
    }
}

uint64_t Mp4Timeline::firstDecodeTime(uint32_t trackId) const {
    for (const Track &track : tracks_)
        if (track.time.trackId == trackId)
            return track.firstDecodeTime;
    return 0;
}

uint64_t Mp4Timeline::zero(uint32_t timescale) const {
    uint64_t earliest = UINT64_MAX;
    for (const Track &track : tracks_)
        if (track.started)
            earliest = std::min(earliest, Mp4Cut::scale(track.time.shownFrom(track.firstDecodeTime),
                                                        timescale, track.time.timescale));
    // With no started track, time zero is 0.
    return earliest == UINT64_MAX ? 0 : earliest;
}
