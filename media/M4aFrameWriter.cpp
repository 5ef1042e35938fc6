#include "M4aFrameWriter.h"

namespace {
constexpr uint32_t samplesPerFrame = 1024;

// ES, decoder configuration, decoder specific information (c0 c1 at 31 and 32) and SL
// configuration descriptors of an AAC stream.
constexpr uint8_t esDescriptor[39] = {0x03, 0x80, 0x80, 0x80, 0x22, 0x00, 0x00, 0x00, 0x04, 0x80,
                                      0x80, 0x80, 0x14, 0x40, 0x15, 0x00, 0x18, 0x00, 0x00, 0x02,
                                      0x63, 0x58, 0x00, 0x01, 0xF4, 0x00, 0x05, 0x80, 0x80, 0x80,
                                      0x02, 0x00, 0x00, 0x06, 0x80, 0x80, 0x80, 0x01, 0x02};
constexpr size_t configAt = 31;

// Every frame is a chunk of its own: one run starting at chunk 1, closed by a run
// starting at the last chunk. With fewer than two frames the closing run would repeat
// or undercut the first, which players reject, so only the runs that exist are written.
uint32_t chunkRuns(uint32_t count) {
    return count < 2 ? count : 2;
}

uint32_t stblSize(uint32_t count) {
    return 8 * count + 187 + 12 * chunkRuns(count);
}
} // namespace

M4aFrameWriter::M4aFrameWriter(uint32_t frameCount, const uint32_t *frameSizes, uint32_t mediaSize)
    : mediaSize_(mediaSize), frameSizes_(frameSizes, frameSizes + frameCount) {}

uint32_t M4aFrameWriter::sampleRate(uint8_t c0, uint8_t c1) {
    static constexpr uint32_t rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                           22050, 16000, 12000, 11025, 8000,  7350};
    const unsigned index = unsigned((c0 & 7) << 1 | c1 >> 7);
    return index < 13 ? rates[index] : 44100;
}

M4aBoxTree M4aFrameWriter::tree(uint8_t c0, uint8_t c1) const {
    const uint32_t count = uint32_t(frameSizes_.size());
    // Every frame lasts 1024 samples, so that is what the duration adds up.
    return M4aBoxTree(true, sampleRate(c0, c1), count * samplesPerFrame, stblSize(count),
                      mediaSize_);
}

uint32_t M4aFrameWriter::headerLength() const {
    return tree(0x12, 0x10).headerLength();
}

void M4aFrameWriter::writeHeader(uint8_t *buffer, uint8_t c0, uint8_t c1, const char *title,
                                 const char *artist) {
    written_ = tree(c0, c1).writeHeader(buffer, title, artist,
                                        [&](BoxWriter &out) { writeSampleTables(out, c0, c1); });
}

void M4aFrameWriter::writeTail(uint8_t *buffer) {
    written_ = M4aBoxTree::writeTail(buffer);
}

void M4aFrameWriter::writeSampleTables(BoxWriter &out, uint8_t c0, uint8_t c1) const {
    const uint32_t count = uint32_t(frameSizes_.size());

    out.fullBox(103, "stsd", 0);
    out.put32(1);
    out.box(87, "mp4a");
    out.zeros(6);
    out.put16(1);
    out.zeros(8);
    out.put16(2);
    out.put16(16);
    out.zeros(4);
    out.put32(0xAC440000);
    out.fullBox(51, "esds", 0);
    out.bytes(esDescriptor, configAt);
    out.put8(c0);
    out.put8(c1);
    out.bytes(esDescriptor + configAt + 2, sizeof esDescriptor - configAt - 2);

    out.fullBox(24, "stts", 0);
    out.put32(1);
    out.put32(count);
    out.put32(samplesPerFrame);

    const uint32_t runs = chunkRuns(count);
    out.fullBox(16 + 12 * runs, "stsc", 0);
    out.put32(runs);
    const uint32_t firstChunks[2] = {1, count};
    for (uint32_t run = 0; run < runs; ++run) {
        out.put32(firstChunks[run]);
        out.put32(1);
        out.put32(1);
    }

    out.fullBox(4 * count + 20, "stsz", 0);
    out.put32(0);
    out.put32(count);
    for (uint32_t size : frameSizes_)
        out.put32(size);

    out.fullBox(4 * count + 16, "stco", 0);
    out.put32(count);
    uint32_t offset = headerLength();
    for (uint32_t size : frameSizes_) {
        out.put32(offset);
        offset += size;
    }
}
