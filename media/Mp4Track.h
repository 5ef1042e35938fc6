#pragma once

#include "ConversionResult.h"
#include "Mp4Box.h"
#include "Mp4TrackTime.h"
#include "SampleTable.h"

#include <cstdint>
#include <vector>

// A track of a moov box image found by one of its kinds (Mp4AudioTrack, Mp4VideoTrack): its
// boxes, its timing and edit list, the sample entry read, the fragment defaults of the file
// and the samples its sample tables describe.
class Mp4Track {
public:
    using Edit = Mp4TrackTime::Edit;
    // Fragment defaults of a track (trex).
    struct Defaults {
        uint32_t trackId;
        uint32_t descriptionIndex;
        uint32_t duration;
        uint32_t size;
        uint32_t flags;
    };

    // Appends the samples of the sample tables that use the entry read, with their sync
    // marks and composition offsets. Ready; DamagedIndex when the tables are damaged. When
    // some lie past the end of a file of fileSize bytes (a download cut short), only those
    // before the first of them are kept: PartialCutShort, or CutShort when none is left;
    // detail says how many bytes are missing.
    ConversionResult readSamples(uint64_t fileSize, std::vector<Sample> &samples,
                                 ConversionDetail &detail) const;

    const Mp4TrackTime &time() const { return time_; }
    uint32_t trackId() const { return time_.trackId; }
    uint32_t timescale() const { return time_.timescale; }
    uint32_t movieTimescale() const { return time_.movieTimescale; }
    const std::vector<Edit> &edits() const { return time_.edits; }
    // The defaults of any track of the file, also of those not read.
    Defaults defaultsOf(uint32_t trackId) const;
    // Which entry of the sample description (from 1) the samples read use.
    uint32_t entryIndex() const { return entryIndex_; }
    bool fragmented() const { return fragmented_; }
    const Mp4Box &trak() const { return trak_; }

protected:
    void readDefaults(const Mp4Box &moov);

    Mp4TrackTime time_;
    bool fragmented_ = false;
    std::vector<Defaults> defaults_;
    uint32_t entryIndex_ = 0;
    Mp4Box trak_;
    Mp4Box stbl_;
};
