#pragma once

#include "BoxWriter.h"

#include <cstdint>
#include <functional>

// The box tree every music file shares, from ftyp to the mdat header, and its tail. The two
// writers differ only in the ftyp length, the timing values and the sample tables they
// put into stbl.
class M4aBoxTree {
public:
    // The title and artist items and the free box after them share this many bytes.
    static constexpr uint32_t tagRoom = 2047;
    static constexpr uint32_t tailLength = 24;

    M4aBoxTree(bool fourthBrand, uint32_t timescale, uint32_t duration, uint32_t stblSize,
               uint32_t mediaSize);

    uint32_t headerLength() const;
    // Writes the header from the start of buffer and returns its length. sampleTables
    // writes the content of stbl, exactly stblSize - 8 bytes.
    uint32_t writeHeader(uint8_t *buffer, const char *title, const char *artist,
                         const std::function<void(BoxWriter &)> &sampleTables) const;
    static uint32_t writeTail(uint8_t *buffer);
    // Shortens title and artist (the artist first) at a UTF-8 character boundary until
    // their lengths add up to at most tagRoom.
    static void fitTags(const char *title, const char *artist, uint32_t &titleLength,
                        uint32_t &artistLength);

private:
    static uint32_t creationStamp();
    void writeMovieHeader(BoxWriter &out, uint32_t stamp) const;
    void writeTrack(BoxWriter &out, uint32_t stamp,
                    const std::function<void(BoxWriter &)> &sampleTables) const;
    static void writeMatrix(BoxWriter &out);
    static void writeMetadata(BoxWriter &out, const char *title, const char *artist);
    static void writeTextItem(BoxWriter &out, const char *type, const char *text, uint32_t length);

    bool fourthBrand_;
    uint32_t timescale_;
    uint32_t duration_;
    uint32_t stblSize_;
    uint32_t mediaSize_;
};
