#pragma once

#include "ConversionResult.h"
#include "Mp4Box.h"
#include "SampleTable.h"

#include <cstdint>
#include <string>
#include <vector>

// The first AAC track of a moov box image: its timing, its edit list and the samples its
// sample tables describe.
class Mp4AudioTrack {
public:
    struct Edit {
        // In the movie's timescale; 0 in the last edit of a fragmented file means "all".
        uint64_t duration;
        // In the track's timescale; negative for an empty edit (time with no media).
        int64_t mediaTime;
    };
    // Fragment defaults of the track (trex).
    struct Defaults {
        uint32_t duration = 0;
        uint32_t size = 0;
    };

    // Written when an AAC track was found, NoAac when there is none, DamagedIndex when
    // the boxes that describe it are broken.
    ConversionResult find(const Mp4Box &moov);
    // Appends the samples of the sample tables, each checked to lie inside a file of
    // fileSize bytes. False when the tables are damaged.
    bool readSamples(uint64_t fileSize, std::vector<Sample> &samples) const;

    uint32_t trackId() const { return trackId_; }
    uint32_t timescale() const { return timescale_; }
    uint32_t movieTimescale() const { return movieTimescale_; }
    const std::vector<Edit> &edits() const { return edits_; }
    const Defaults &defaults() const { return defaults_; }
    bool fragmented() const { return fragmented_; }
    // The sample description box, to be copied into the music file.
    const Mp4Box &description() const { return stsd_; }
    // The file's own title and artist items, empty when it has none.
    const std::string &title() const { return title_; }
    const std::string &artist() const { return artist_; }

private:
    ConversionResult readTrack(const Mp4Box &trak);
    bool readEdits(const Mp4Box &trak);
    void readDefaults(const Mp4Box &moov);
    void readTags(const Mp4Box &moov);

    uint32_t trackId_ = 0;
    uint32_t timescale_ = 0;
    uint32_t movieTimescale_ = 0;
    bool fragmented_ = false;
    std::vector<Edit> edits_;
    Defaults defaults_;
    Mp4Box stsd_;
    Mp4Box stbl_;
    std::string title_;
    std::string artist_;
};
