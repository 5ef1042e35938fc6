#pragma once

#include "ByteSource.h"

#include <cstdint>
#include <vector>

// Two sources seen as one, the second's bytes right after the first's, so that a file made
// of both is copied by one assembler. Each read lies within one of them.
class JoinedSource : public ByteSource {
public:
    JoinedSource(ByteSource &first, ByteSource &second) : first_(first), second_(second) {}

    // Where the second source's bytes begin.
    uint64_t secondAt() const { return first_.size(); }
    uint64_t size() const override { return first_.size() + second_.size(); }
    bool read(uint64_t offset, void *destination, size_t length) override;
    // Runs of ranges in one source go to it together.
    bool readRanges(const ByteRange *ranges, size_t count, void *destination) override;
    void willRead(const std::vector<ByteRange> &ranges) override;
    void willReadInOrder() override;

private:
    // The source a range lies in, and the range in its own offsets; null when it spans both.
    ByteSource *sourceOf(const ByteRange &range, ByteRange &local);

    ByteSource &first_;
    ByteSource &second_;
};
