#pragma once

#include "ConversionResult.h"
#include "Mp4Box.h"
#include "Mp4Track.h"
#include "MusicTags.h"

#include <cstdint>
#include <string>
#include <vector>

// The AAC track of a moov box image a player would play: its timing, its edit list and the
// samples its sample tables describe.
class Mp4AudioTrack : public Mp4Track {
public:
    // Takes the first enabled track with a clear AAC sample entry, else the first such track.
    // Ready when one was found; NoAac when there is none,
    // Encrypted when its AAC is encrypted; DamagedIndex when the boxes that describe it are
    // broken.
    ConversionResult find(const Mp4Box &moov);
    // Samples per second of the stream.
    uint32_t sampleRate() const { return sampleRate_; }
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
    void readTags(const Mp4Box &moov);

    uint32_t sampleRate_ = 0;
    uint32_t tracks_ = 0;
    uint32_t taken_ = 0;
    std::vector<uint8_t> description_;
    MusicTags tags_;
};
