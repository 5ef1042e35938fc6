#pragma once

#include "Mp4Box.h"
#include "Mp4TrackTime.h"

#include <cstdint>
#include <vector>

// Where the tracks of a fragmented file start on the timeline a player shows. A track's
// first fragment carries its decode time (tfdt), which its edit list moves; the file starts
// where its earliest track does, which players show as time zero (live segments start hours
// into a stream, and one track may start a frame after another). A file without fragments
// starts at 0.
class Mp4Timeline {
public:
    // Reads the timing of every track of a fragmented file's moov; tracks whose timing is
    // damaged are left out.
    void readTracks(const Mp4Box &moov, uint32_t movieTimescale);
    // A fragment of the track starts at decodeTime (its units); the first one counts.
    void noteDecodeTime(uint32_t trackId, uint64_t decodeTime);
    // The decode time of the track's first stored sample: 0 when the moov holds samples.
    uint64_t firstDecodeTime(uint32_t trackId) const;
    // Time zero in units of timescale, from the start of the media timeline.
    uint64_t zero(uint32_t timescale) const;

private:
    struct Track {
        Mp4TrackTime time;
        // Whether the moov holds samples, or a fragment was found.
        bool started = false;
        uint64_t firstDecodeTime = 0;
    };
    std::vector<Track> tracks_;
};
