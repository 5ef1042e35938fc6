#pragma once

#include "ByteSource.h"

// A byte range in memory seen as an input (tests, fuzzing).
class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void *destination, size_t length) override;

private:
    const uint8_t *data_;
    size_t size_;
};
