/*
 * Appends big-endian fields to one growing byte vector. open pushes the box's start on a stack and
 * writes a placeholder size. close pops that start and patches the real size in, so boxes nest and
 * must close in the reverse order of opening.
 */
#include "BoxWriter.h"

#include "BigEndian.h"

void BoxWriter::put8(uint8_t value) {
    bytes_.push_back(value);
}

void BoxWriter::put16(uint16_t value) {
    put8(uint8_t(value >> 8));
    put8(uint8_t(value));
}

void BoxWriter::put32(uint32_t value) {
    bytes_.resize(bytes_.size() + 4);
    writeBe32(bytes_.data() + bytes_.size() - 4, value);
}

void BoxWriter::put64(uint64_t value) {
    put32(uint32_t(value >> 32));
    put32(uint32_t(value));
}

void BoxWriter::bytes(const void *data, size_t length) {
    const auto *in = static_cast<const uint8_t *>(data);
    bytes_.insert(bytes_.end(), in, in + length);
}

void BoxWriter::zeros(size_t length) {
    bytes_.resize(bytes_.size() + length, 0);
}

void BoxWriter::open(const char *type) {
    open_.push_back(bytes_.size());
    // Zero stands in for the size until close.
    put32(0);
    bytes(type, 4);
}

void BoxWriter::openFull(const char *type, uint32_t flags, uint8_t version) {
    open(type);
    // The version fills the top byte and the flags the low 24 bits: version 1 with flags 3 gives
    // 0x01000003.
    put32(uint32_t(version) << 24 | (flags & 0xFFFFFF));
}

void BoxWriter::putTime(uint64_t value, bool wide) {
    if (wide)
        put64(value);
    else
        put32(uint32_t(value));
}

void BoxWriter::openTimed(const char *type, uint32_t flags, bool wide, uint64_t stamp) {
    openFull(type, flags, wide ? 1 : 0);
    putTime(stamp, wide);
    putTime(stamp, wide);
}

void BoxWriter::close() {
    const size_t start = open_.back();
    open_.pop_back();
    // The size counts the eight header bytes too, so a box closed with nothing inside it gets 8.
    patch32(start, uint32_t(bytes_.size() - start));
}

void BoxWriter::patch32(size_t at, uint32_t value) {
    writeBe32(bytes_.data() + at, value);
}
