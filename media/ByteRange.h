#pragma once

#include <cstdint>

// A run of bytes of the input that goes into the music file's media data.
struct ByteRange {
    uint64_t offset;
    uint64_t length;
};
