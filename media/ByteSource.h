#pragma once

#include "ByteRange.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Random access to an input, so that parsing works the same on files and on memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Fills destination with exactly length bytes from offset; false when the range is not
    // inside the source or the read fails.
    virtual bool read(uint64_t offset, void *destination, size_t length) = 0;
    // Reads the ranges one after another into destination, as that many reads would; a file
    // can hand them to the disk together.
    virtual bool readRanges(const ByteRange *ranges, size_t count, void *destination) {
        char *out = static_cast<char *>(destination);
        for (size_t i = 0; i < count; out += ranges[i].length, ++i)
            if (!read(ranges[i].offset, out, size_t(ranges[i].length)))
                return false;
        return true;
    }
    // Tells which ranges the next reads will cover, so that a file on disk can be fetched
    // ahead of them. Only a hint: reads return the same bytes with or without it.
    virtual void willRead(const std::vector<ByteRange> &ranges) { (void)ranges; }
    // Tells that the next reads go from the front of the source to its end, so that a file
    // on disk can be fetched ahead of them in large steps. Only a hint, as above.
    virtual void willReadInOrder() {}
};
