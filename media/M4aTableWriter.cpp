/*
 * Wraps sample-table boxes that the caller built into the shared box tree, behind a 28-byte ftyp.
 * The sizes given to the constructor set both the stbl size and how much of each box is copied.
 */
#include "M4aTableWriter.h"

M4aTableWriter::M4aTableWriter(uint32_t timescale, uint32_t duration, uint32_t stsdSize,
                               uint32_t sttsSize, uint32_t stscSize, uint32_t stszSize,
                               uint32_t stcoSize, uint32_t mediaSize)
    : boxSizes_{stsdSize, sttsSize, stscSize, stszSize, stcoSize},
      tree_(false, timescale, duration, 8 + stsdSize + sttsSize + stscSize + stszSize + stcoSize,
            mediaSize) {}

void M4aTableWriter::writeHeader(uint8_t *buffer, const uint8_t *stsd, const uint8_t *stts,
                                 const uint8_t *stsc, const uint8_t *stsz, const uint8_t *stco,
                                 const char *title, const char *artist) {
    const uint8_t *boxes[5] = {stsd, stts, stsc, stsz, stco};
    // The boxes follow stbl's 8-byte header in the order stsd, stts, stsc, stsz, stco, matching
    // the sizes counted in the constructor.
    written_ = tree_.writeHeader(buffer, title, artist, [&](BoxWriter &out) {
        for (int i = 0; i < 5; ++i)
            out.bytes(boxes[i], boxSizes_[i]);
    });
}

void M4aTableWriter::writeTail(uint8_t *buffer) {
    written_ = M4aBoxTree::writeTail(buffer);
}
