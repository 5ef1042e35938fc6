#pragma once

#include <cstddef>
#include <cstdint>

// Random access to an input, so that parsing works the same on files and on memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Fills destination with exactly length bytes from offset; false when the range is not
    // inside the source or the read fails.
    virtual bool read(uint64_t offset, void *destination, size_t length) = 0;
};
