#pragma once

#include "ByteSource.h"
#include "ConversionResult.h"
#include "Mp4Timeline.h"
#include "Mp4Track.h"
#include "SampleTable.h"

#include <vector>

// The samples of a track that live in movie fragments (moof boxes after the moov).
class Mp4Fragments {
public:
    // Appends the track's samples of every fragment in file order. Ready; DamagedIndex when a
    // fragment is damaged; PartialCutShort when the file ends inside a fragment or its data,
    // with the samples before that point appended. Each track's first decode time goes to
    // timeline.
    static ConversionResult read(ByteSource &file, const Mp4Track &track, Mp4Timeline &timeline,
                                 std::vector<Sample> &samples);

private:
    // The samples of one track fragment of any track; wanted tells whether they are the
    // samples of the track read. dataEnd is where the data of the fragment before it ended,
    // and becomes where this one's ends.
    static bool readTrackFragment(const Mp4Box &traf, uint64_t moofOffset, uint64_t fileSize,
                                  uint64_t &dataEnd, const Mp4Track &track, Mp4Timeline &timeline,
                                  bool &wanted, std::vector<Sample> &samples);
};
