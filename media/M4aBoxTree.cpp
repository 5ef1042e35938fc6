/*
 * Writes the fixed box layout of a music file: ftyp, then a moov with one sound track and a
 * metadata block of constant size, then an empty moof and the mdat header, plus an mfra tail.
 * Every box size is written before its content, so each size is computed from stblSize_ and
 * constants. The caller's callback must write exactly the stbl bytes promised. The header length
 * thus depends only on stblSize_ and the ftyp choice, never on the tags.
 */
#include "M4aBoxTree.h"

#include <cstring>
#include <ctime>

namespace {
// Seconds from 1904-01-01, the epoch of ISO media times, to 1970-01-01.
constexpr uint64_t mediaEpochOffset = 2082844800;
constexpr uint32_t udtaSize = 2165;
constexpr uint32_t metaSize = udtaSize - 8;

// Cuts at room unless that lands on a continuation byte, then steps back to the start of that
// character. For "é" (C3 A9) with room on A9, the cut moves back one byte and drops the whole
// character.
uint32_t fitAtCharacter(const char *text, uint32_t length, uint32_t room) {
    if (length <= room)
        return length;
    // Never split a multi-byte character: step back over continuation bytes.
    while (room > 0 && (uint8_t(text[room]) & 0xC0) == 0x80)
        --room;
    return room;
}
} // namespace

M4aBoxTree::M4aBoxTree(bool fourthBrand, uint32_t timescale, uint32_t duration, uint32_t stblSize,
                       uint32_t mediaSize)
    : fourthBrand_(fourthBrand), timescale_(timescale), duration_(duration), stblSize_(stblSize),
      mediaSize_(mediaSize) {}

uint32_t M4aBoxTree::headerLength() const {
    // moov is stblSize_ + 2554 bytes, moof 48 and the mdat header 8, which makes stblSize_ + 2610
    // after the 28- or 32-byte ftyp.
    return (fourthBrand_ ? 32 : 28) + stblSize_ + 2610;
}

uint32_t M4aBoxTree::creationStamp() {
    // Seconds since 1970 are moved to the ISO epoch and cut to 32 bits.
    return uint32_t(uint64_t(std::time(nullptr)) + mediaEpochOffset);
}

void M4aBoxTree::fitTags(const char *title, const char *artist, uint32_t &titleLength,
                         uint32_t &artistLength) {
    const uint32_t fullTitle = uint32_t(std::strlen(title));
    titleLength = fitAtCharacter(title, fullTitle, tagRoom);
    // The artist gives way first: a title that had to be shortened leaves it nothing.
    artistLength = titleLength < fullTitle ? 0
                                           : fitAtCharacter(artist, uint32_t(std::strlen(artist)),
                                                            tagRoom - titleLength);
}

uint32_t M4aBoxTree::writeHeader(uint8_t *buffer, const char *title, const char *artist,
                                 const std::function<void(BoxWriter &)> &sampleTables) const {
    BoxWriter out(buffer);
    const uint32_t stamp = creationStamp();

    out.box(fourthBrand_ ? 32 : 28, "ftyp");
    out.bytes("M4A ", 4);
    out.put32(0);
    out.bytes("M4A mp42isom", 12);
    if (fourthBrand_)
        out.put32(0);

    out.box(stblSize_ + 2554, "moov");
    writeMovieHeader(out, stamp);
    writeTrack(out, stamp, sampleTables);
    out.box(40, "mvex");
    out.fullBox(32, "trex", 0);
    for (uint32_t value : {1u, 1u, 1u, 8u, 0u})
        out.put32(value);
    writeMetadata(out, title, artist);

    out.box(48, "moof");
    out.fullBox(16, "mfhd", 0);
    out.put32(1);
    out.box(24, "traf");
    out.fullBox(16, "tfhd", 0x000010);
    out.put32(8);

    // Only the mdat header is written, so the returned length is the offset where the caller's
    // media bytes go.
    out.box(mediaSize_ + 8, "mdat");
    return out.written();
}

uint32_t M4aBoxTree::writeTail(uint8_t *buffer) {
    BoxWriter out(buffer);
    out.box(tailLength, "mfra");
    out.fullBox(16, "mfro", 0);
    out.put32(tailLength);
    return out.written();
}

void M4aBoxTree::writeMatrix(BoxWriter &out) {
    for (uint32_t value : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
        out.put32(value);
}

void M4aBoxTree::writeMovieHeader(BoxWriter &out, uint32_t stamp) const {
    out.fullBox(108, "mvhd", 0);
    out.put32(stamp);
    out.put32(stamp);
    out.put32(timescale_);
    out.put32(duration_);
    out.put32(0x00010000);
    out.put16(0x0100);
    out.zeros(2 + 8);
    writeMatrix(out);
    out.zeros(24);
    out.put32(2);
}

void M4aBoxTree::writeTrack(BoxWriter &out, uint32_t stamp,
                            const std::function<void(BoxWriter &)> &sampleTables) const {
    // Sizes nest from the inside out: minf is stblSize_ + 60, mdia adds its header, mdhd and hdlr
    // for + 133, and trak adds its header and tkhd for + 233.
    out.box(stblSize_ + 233, "trak");
    out.fullBox(92, "tkhd", 0x000001);
    out.put32(stamp);
    out.put32(stamp);
    out.put32(1);
    out.put32(0);
    out.put32(duration_);
    out.zeros(8 + 2 + 2);
    out.put16(0x0100);
    out.put16(0);
    writeMatrix(out);
    out.put32(0);
    out.put32(0);

    out.box(stblSize_ + 133, "mdia");
    out.fullBox(32, "mdhd", 0);
    out.put32(stamp);
    out.put32(stamp);
    out.put32(timescale_);
    out.put32(duration_);
    out.put16(0x15C7);
    out.put16(0);
    out.fullBox(33, "hdlr", 0);
    out.put32(0);
    out.bytes("soun", 4);
    out.zeros(12 + 1);

    out.box(stblSize_ + 60, "minf");
    out.fullBox(16, "smhd", 0);
    out.put32(0);
    out.box(36, "dinf");
    out.fullBox(28, "dref", 0);
    out.put32(1);
    out.fullBox(12, "url ", 0x000001);
    out.box(stblSize_, "stbl");
    sampleTables(out);
}

void M4aBoxTree::writeMetadata(BoxWriter &out, const char *title, const char *artist) {
    title = title ? title : "";
    artist = artist ? artist : "";
    uint32_t titleLength = 0;
    uint32_t artistLength = 0;
    fitTags(title, artist, titleLength, artistLength);
    // The block keeps one size whatever the tags. ilst takes 56 bytes plus the text, and free
    // takes the rest of tagRoom + 8. With a 5-byte title and no artist, ilst is 61 and free 2050,
    // and with the 12-byte meta header and the 34-byte hdlr they fill udtaSize.
    out.box(udtaSize, "udta");
    out.fullBox(metaSize, "meta", 0);
    out.fullBox(34, "hdlr", 0);
    out.put32(0);
    out.bytes("mdirappl", 8);
    out.zeros(8);
    out.put8(0x00);
    out.put8(0x9D);
    out.box(titleLength + artistLength + 56, "ilst");
    writeTextItem(out, "\xA9nam", title, titleLength);
    writeTextItem(out,
                  "\xA9"
                  "ART",
                  artist, artistLength);
    const uint32_t freeSize = tagRoom + 8 - titleLength - artistLength;
    out.box(freeSize, "free");
    out.zeros(freeSize - 8);
}

void M4aBoxTree::writeTextItem(BoxWriter &out, const char *type, const char *text,
                               uint32_t length) {
    // The item box adds 8 bytes to its data box, which adds 16 to the text, and the text goes in
    // without a terminator.
    out.box(length + 24, type);
    out.box(length + 16, "data");
    out.put32(1); // UTF-8 text
    out.put32(0);
    out.bytes(text, length);
}
