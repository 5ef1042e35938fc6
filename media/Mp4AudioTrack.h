#pragma once

#include "ConversionResult.h"
#include "Mp4Box.h"
#include "Mp4TrackTime.h"
#include "MusicTags.h"
#include "SampleTable.h"

#include <cstdint>
#include <string>
#include <vector>

// The AAC track of a moov box image a player would play: its timing, its edit list and the
// samples its sample tables describe.
class Mp4AudioTrack {
public:
    using Edit = Mp4TrackTime::Edit;
    // Fragment defaults of a track (trex).
    struct Defaults {
        uint32_t trackId;
        uint32_t descriptionIndex;
        uint32_t duration;
        uint32_t size;
    };

    // Takes the first enabled track with a clear AAC sample entry, else the first such track.
    // Ready when one was found; NoAac when there is none,
    // Encrypted when its AAC is encrypted; DamagedIndex when the boxes that describe it are
    // broken.
    ConversionResult find(const Mp4Box &moov);
    // Appends the samples of the sample tables that use the AAC entry. Ready; DamagedIndex
    // when the tables are damaged. When some lie past the end of a file of fileSize bytes
    // (a download cut short), only those before the first of them are kept: PartialCutShort,
    // or CutShort when none is left; detail says how many bytes are missing.
    ConversionResult readSamples(uint64_t fileSize, std::vector<Sample> &samples,
                                 ConversionDetail &detail) const;

    const Mp4TrackTime &time() const { return time_; }
    uint32_t trackId() const { return time_.trackId; }
    uint32_t timescale() const { return time_.timescale; }
    uint32_t movieTimescale() const { return time_.movieTimescale; }
    const std::vector<Edit> &edits() const { return time_.edits; }
    // The defaults of any track of the file, also of those not converted.
    Defaults defaultsOf(uint32_t trackId) const;
    // Samples per second of the stream.
    uint32_t sampleRate() const { return sampleRate_; }
    // Which entry of the sample description (from 1) the converted samples use.
    uint32_t entryIndex() const { return entryIndex_; }
    bool fragmented() const { return fragmented_; }
    // A sample description box with just the AAC entry, for the music file.
    const std::vector<uint8_t> &description() const { return description_; }
    // How many tracks carry clear AAC, and which of them (from 1) was taken.
    uint32_t aacTracks() const { return tracks_; }
    uint32_t takenTrack() const { return taken_; }
    // The file's own items, empty when it has none.
    const MusicTags &tags() const { return tags_; }

private:
    // The first clear AAC entry of a sound track's stsd, with its sample tables;
    // encrypted is set when an encrypted one is passed.
    bool findEntry(const Mp4Box &trak, bool &encrypted);
    void readDefaults(const Mp4Box &moov);
    void readTags(const Mp4Box &moov);

    Mp4TrackTime time_;
    bool fragmented_ = false;
    std::vector<Defaults> defaults_;
    uint32_t entryIndex_ = 0;
    uint32_t sampleRate_ = 0;
    uint32_t tracks_ = 0;
    uint32_t taken_ = 0;
    std::vector<uint8_t> description_;
    Mp4Box stbl_;
    MusicTags tags_;
};
