#pragma once

#include "ByteSource.h"

#include <cstdint>

// The boxes at the top of an MP4 file, one after another, read by their headers only.
class TopLevelBoxes {
public:
    struct Box {
        uint64_t offset;
        uint64_t size;
        uint32_t headerSize;
        char type[4];
        bool is(const char *wanted) const;
    };

    explicit TopLevelBoxes(ByteSource &file) : file_(file) {}
    // The next box; false at the end of the file, or at a box that does not fit in it
    // (then truncated() is true).
    bool next(Box &box);
    bool truncated() const { return truncated_; }
    // Where the box that did not fit says it ends; 0 when its header is cut short too.
    uint64_t truncatedEnd() const { return truncatedEnd_; }

private:
    ByteSource &file_;
    uint64_t position_ = 0;
    bool truncated_ = false;
    uint64_t truncatedEnd_ = 0;
};
