#pragma once

#include "ByteRange.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Plans the hints that let a disk fetch announced ranges before they are read: ranges with
// a small gap between them become one request, long ones are cut into pieces, and a window
// of pieces ahead of the latest read is kept announced. The plan stays idle until start(),
// so that reads served from the cache pay nothing for it.
class ReadAhead {
public:
    // Ranges closer than this are fetched as one: reading through the gap costs less than a
    // second request.
    static constexpr uint64_t mergeGap = 32 << 10;
    static constexpr uint64_t pieceLimit = 1 << 20;
    // The window: at most this many bytes and pieces announced ahead of the latest read.
    static constexpr uint64_t windowBytes = 16 << 20;
    static constexpr size_t windowPieces = 512;

    // Replaces the plan with the ranges, in file order, merged and cut; idle again.
    void plan(const std::vector<ByteRange> &ranges);
    void start() { active_ = true; }
    // The pieces to announce before a read at offset: those that fill the window again once
    // less than half of either limit is left ahead, none while the plan is idle.
    std::vector<ByteRange> due(uint64_t offset);

private:
    // Merges ranges in file order and cuts them into pieces.
    void addSorted(const std::vector<ByteRange> &ranges);
    void addCut(ByteRange range);

    std::vector<ByteRange> pieces_;
    size_t current_ = 0;          // first piece that ends after the latest read
    size_t announced_ = 0;        // pieces before this one have been announced
    uint64_t announcedBytes_ = 0; // bytes of the pieces from current_ to announced_
    bool active_ = false;
};
