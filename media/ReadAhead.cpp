/*
 * Turns byte ranges into a list of pieces and, as reads move forward, hands out the next pieces to
 * announce. plan resets every counter and leaves the plan idle, and start lets due return pieces.
 * due retires the pieces wholly behind a read offset, then refills a window ahead of it.
 */
#include "ReadAhead.h"

#include <algorithm>

void ReadAhead::plan(const std::vector<ByteRange> &ranges) {
    pieces_.clear();
    current_ = 0;
    announced_ = 0;
    announcedBytes_ = 0;
    active_ = false;
    const auto before = [](const ByteRange &a, const ByteRange &b) { return a.offset < b.offset; };
    // The ranges of a conversion come in file order; only others need a sorted copy.
    if (std::is_sorted(ranges.begin(), ranges.end(), before)) {
        addSorted(ranges);
        return;
    }
    std::vector<ByteRange> sorted(ranges);
    std::sort(sorted.begin(), sorted.end(), before);
    addSorted(sorted);
}

void ReadAhead::addSorted(const std::vector<ByteRange> &ranges) {
    pieces_.reserve(ranges.size());
    // merged starts with length 0, so the first kept range never merges with it, and addCut adds
    // nothing for it.
    ByteRange merged{0, 0};
    for (const ByteRange &range : ranges) {
        if (range.length == 0)
            continue;
        // A range joins when it begins within mergeGap of the merged end: with merged {0,100}, a
        // range at offset 30000 of length 10 joins, since 30000 <= 100+32768, and merged grows to
        // 30010.
        if (merged.length > 0 && range.offset <= merged.offset + merged.length + mergeGap) {
            merged.length = std::max(merged.offset + merged.length, range.offset + range.length) -
                            merged.offset;
            continue;
        }
        addCut(merged);
        merged = range;
    }
    addCut(merged);
}

void ReadAhead::addCut(ByteRange range) {
    while (range.length > pieceLimit) {
        pieces_.push_back({range.offset, pieceLimit});
        range.offset += pieceLimit;
        range.length -= pieceLimit;
    }
    if (range.length > 0)
        pieces_.push_back(range);
}

std::vector<ByteRange> ReadAhead::due(uint64_t offset) {
    while (current_ < pieces_.size() &&
           pieces_[current_].offset + pieces_[current_].length <= offset) {
        if (current_ < announced_)
            announcedBytes_ -= pieces_[current_].length;
        ++current_;
    }
    if (announced_ < current_) {
        announced_ = current_;
        announcedBytes_ = 0;
    }
    std::vector<ByteRange> due;
    // Refills only once less than half of a limit is left ahead, so announcements come in batches
    // rather than one piece for each read.
    if (!active_ || announcedBytes_ >= windowBytes / 2 || announced_ - current_ >= windowPieces / 2)
        return due;
    while (announced_ < pieces_.size() && announcedBytes_ < windowBytes &&
           announced_ - current_ < windowPieces) {
        due.push_back(pieces_[announced_]);
        announcedBytes_ += pieces_[announced_].length;
        ++announced_;
    }
    return due;
}
