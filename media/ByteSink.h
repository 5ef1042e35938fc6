#pragma once

#include <cstddef>

// Destination of a music file: a file on disk or a buffer in memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const void *data, size_t length) = 0;
};
