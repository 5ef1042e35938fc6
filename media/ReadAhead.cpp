#include "ReadAhead.h"

#include <algorithm>

void ReadAhead::plan(const std::vector<ByteRange> &ranges) {
    std::vector<ByteRange> sorted;
    sorted.reserve(ranges.size());
    for (const ByteRange &range : ranges)
        if (range.length > 0)
            sorted.push_back(range);
    std::sort(sorted.begin(), sorted.end(),
              [](const ByteRange &a, const ByteRange &b) { return a.offset < b.offset; });

    std::vector<ByteRange> merged;
    for (const ByteRange &range : sorted) {
        if (!merged.empty() &&
            range.offset <= merged.back().offset + merged.back().length + mergeGap) {
            ByteRange &last = merged.back();
            last.length =
                std::max(last.offset + last.length, range.offset + range.length) - last.offset;
        } else {
            merged.push_back(range);
        }
    }

    pieces_.clear();
    for (ByteRange range : merged) {
        while (range.length > pieceLimit) {
            pieces_.push_back({range.offset, pieceLimit});
            range.offset += pieceLimit;
            range.length -= pieceLimit;
        }
        pieces_.push_back(range);
    }
    current_ = 0;
    announced_ = 0;
    announcedBytes_ = 0;
    active_ = false;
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
