#pragma once

#include "MemorySource.h"

// A byte range that counts what a conversion reads from it.
class CountingSource : public MemorySource {
public:
    using MemorySource::MemorySource;
    bool read(uint64_t offset, void *destination, size_t length) override {
        bytesRead += length;
        ++reads;
        return MemorySource::read(offset, destination, length);
    }
    uint64_t bytesRead = 0;
    uint64_t reads = 0;
};
