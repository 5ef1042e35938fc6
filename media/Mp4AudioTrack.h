#pragma once

#include "ConversionResult.h"
#include "Mp4Box.h"
#include "Mp4Track.h"
#include "MusicTags.h"

#include <cstdint>
#include <string>
#include <vector>

// The first AAC track of a moov box image: its timing, its edit list and the samples its
// sample tables describe.
class Mp4AudioTrack : public Mp4Track {
public:
    // Ready when a track with a clear AAC sample entry was found; NoAac when there is none,
    // Encrypted when its AAC is encrypted; DamagedIndex when the boxes that describe it are
    // broken.
    ConversionResult find(const Mp4Box &moov);
    // A sample description box with just the AAC entry, for the music file.
    const std::vector<uint8_t> &description() const { return description_; }
    // The file's own items, empty when it has none.
    const MusicTags &tags() const { return tags_; }

private:
    // The first clear AAC entry of stsd; encrypted is set when an encrypted one is passed.
    bool findEntry(const Mp4Box &stsd, bool &encrypted);
    void readTags(const Mp4Box &moov);

    std::vector<uint8_t> description_;
    MusicTags tags_;
};
