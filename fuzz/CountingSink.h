#pragma once

#include "ByteSink.h"

#include <cstdint>

// Throws the music file away, keeping only its length: fuzzing writes no files.
class CountingSink : public ByteSink {
public:
    bool write(const void *, size_t length) override {
        written += length;
        return true;
    }
    uint64_t written = 0;
};
