#pragma once

#include "ByteSource.h"

#include <cstdint>
#include <vector>

// Serves the small reads of a walk from the front of a source to its end out of blocks,
// so that a walk over many small records costs one read per block instead of one per
// record. The source is told that the walk reads in order, so a file on disk is fetched
// ahead of it; a read far beyond the block skips the bytes in between.
class BlockReader : public ByteSource {
public:
    BlockReader(ByteSource &source, size_t blockSize);

    uint64_t size() const override { return source_.size(); }
    bool read(uint64_t offset, void *destination, size_t length) override;
    void willRead(const std::vector<ByteRange> &ranges) override { source_.willRead(ranges); }

private:
    bool fill(uint64_t offset);

    ByteSource &source_;
    std::vector<uint8_t> block_;
    uint64_t blockOffset_ = 0;
    size_t blockLength_ = 0;
};
