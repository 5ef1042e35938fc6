#pragma once

#include "MusicFileAssembler.h"
#include "MusicTags.h"
#include "SampleTable.h"

#include <cstdint>
#include <vector>

// Builds the music file around a sample table: every box from ftyp to the mdat header,
// the runs of input bytes that form the media data, and the mfra tail.
class MusicFileWriter {
public:
    // The file type box lists three brands, or four with a last all-zero one.
    enum class Brands { Three, FourWithZero };
    // The title and artist items and the free box after them share this many bytes.
    static constexpr uint32_t tagRoom = 2047;

    // creationTime in seconds since 1970. Durations beyond 32 bits go into 64-bit (version 1)
    // boxes. False when the music file would not fit the 32-bit sizes and offsets of its
    // boxes, or the table's played span lies outside its samples.
    static bool write(const SampleTable &table, const MusicTags &tags, Brands brands,
                      uint64_t creationTime, MusicFileParts &parts);
    // The sample description of an AAC stream given by its whole AudioSpecificConfig.
    static std::vector<uint8_t> aacDescription(const std::vector<uint8_t> &config);
    // The sample description of one ISO AAC entry (a version 0 mp4a) around an esds box
    // image; a rate above 16 bits is left to the esds.
    static std::vector<uint8_t> aacDescription(unsigned channels, uint32_t rate,
                                               const uint8_t *esds, size_t esdsSize);
    // Shortens title and artist (the artist first) at a UTF-8 character boundary until
    // their lengths add up to at most tagRoom.
    static void fitTags(const char *title, const char *artist, uint32_t &titleLength,
                        uint32_t &artistLength);
};
