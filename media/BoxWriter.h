#pragma once

#include <cstddef>
#include <cstdint>

// Forward-only writer of ISO base media boxes into a buffer the caller has sized.
class BoxWriter {
public:
    explicit BoxWriter(uint8_t *buffer) : cursor_(buffer) {}

    void put8(uint8_t value);
    void put16(uint16_t value);
    void put32(uint32_t value);
    void bytes(const void *data, size_t length);
    void zeros(size_t length);
    void box(uint32_t size, const char *type);
    void fullBox(uint32_t size, const char *type, uint32_t flags);
    uint32_t written() const { return written_; }

private:
    uint8_t *cursor_;
    uint32_t written_ = 0;
};
