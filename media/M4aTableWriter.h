#pragma once

#include "M4aBoxTree.h"

#include <cstdint>

// Builds a music file's header around five sample-table boxes its caller has already built.
class M4aTableWriter {
public:
    M4aTableWriter(uint32_t timescale, uint32_t duration, uint32_t stsdSize, uint32_t sttsSize,
                   uint32_t stscSize, uint32_t stszSize, uint32_t stcoSize, uint32_t mediaSize);

    // 2646 + the five box sizes: the size buffer needs for writeHeader, and the offset of
    // the first media byte.
    uint32_t headerLength() const { return tree_.headerLength(); }
    // Each box is copied for the size given to the constructor.
    void writeHeader(uint8_t *buffer, const uint8_t *stsd, const uint8_t *stts, const uint8_t *stsc,
                     const uint8_t *stsz, const uint8_t *stco, const char *title,
                     const char *artist);
    void writeTail(uint8_t *buffer);
    uint32_t writtenLength() const { return written_; }

private:
    uint32_t written_ = 0;
    uint32_t boxSizes_[5];
    M4aBoxTree tree_;
};
