#pragma once

#include "M4aBoxTree.h"

#include <cstdint>
#include <vector>

// Builds a music file's header around AAC frames of known sizes, every frame a chunk of
// its own.
class M4aFrameWriter {
public:
    M4aFrameWriter(uint32_t frameCount, const uint32_t *frameSizes, uint32_t mediaSize);

    // 8N + 2853: the size buffer needs for writeHeader, and the offset of the first frame.
    uint32_t headerLength() const;
    void writeHeader(uint8_t *buffer, uint8_t c0, uint8_t c1, const char *title,
                     const char *artist);
    // Writes the 24-byte tail.
    void writeTail(uint8_t *buffer);
    uint32_t writtenLength() const { return written_; }

    // Sample rate selected by the two AudioSpecificConfig bytes.
    static uint32_t sampleRate(uint8_t c0, uint8_t c1);

private:
    M4aBoxTree tree(uint8_t c0, uint8_t c1) const;
    void writeSampleTables(BoxWriter &out, uint8_t c0, uint8_t c1) const;

    uint32_t written_ = 0;
    uint32_t mediaSize_;
    std::vector<uint32_t> frameSizes_;
};
