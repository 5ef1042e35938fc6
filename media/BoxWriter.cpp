#include "BoxWriter.h"

#include "BigEndian.h"

#include <cstring>

void BoxWriter::put8(uint8_t value) {
    *cursor_++ = value;
    ++written_;
}

void BoxWriter::put16(uint16_t value) {
    put8(uint8_t(value >> 8));
    put8(uint8_t(value));
}

void BoxWriter::put32(uint32_t value) {
    writeBe32(cursor_, value);
    cursor_ += 4;
    written_ += 4;
}

void BoxWriter::bytes(const void *data, size_t length) {
    if (length == 0)
        return;
    std::memcpy(cursor_, data, length);
    cursor_ += length;
    written_ += uint32_t(length);
}

void BoxWriter::zeros(size_t length) {
    std::memset(cursor_, 0, length);
    cursor_ += length;
    written_ += uint32_t(length);
}

void BoxWriter::box(uint32_t size, const char *type) {
    put32(size);
    bytes(type, 4);
}

void BoxWriter::fullBox(uint32_t size, const char *type, uint32_t flags) {
    box(size, type);
    put32(flags & 0xFFFFFF); // version 0
}
