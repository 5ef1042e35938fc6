#pragma once

#include "ByteSource.h"
#include "Mp4AudioTrack.h"
#include "SampleTable.h"

#include <vector>

// The samples of a track that live in movie fragments (moof boxes after the moov).
class Mp4Fragments {
public:
    // Appends the track's samples of every fragment in file order. False when a fragment
    // of the track is damaged or its samples lie outside the file.
    static bool read(ByteSource &file, const Mp4AudioTrack &track, std::vector<Sample> &samples);

private:
    static bool readTrackFragment(const Mp4Box &traf, uint64_t moofOffset, uint64_t fileSize,
                                  const Mp4AudioTrack &track, std::vector<Sample> &samples);
};
