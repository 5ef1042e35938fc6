/*
 * A read that fits inside the current block is copied from memory. Any other read refills the
 * block starting at its own offset, and a read longer than the block goes straight to the source.
 */
#include "BlockReader.h"

#include <algorithm>
#include <cstring>

BlockReader::BlockReader(ByteSource &source, size_t blockSize)
    // A small file needs no more than its own size.
    : source_(source),
      block_(size_t(std::max<uint64_t>(std::min<uint64_t>(blockSize, source.size()), 1))) {
    source_.willReadInOrder();
}

bool BlockReader::read(uint64_t offset, void *destination, size_t length) {
    const uint64_t end = source_.size();
    // Compared as end - offset so that offset + length cannot overflow.
    if (offset > end || length > end - offset)
        return false;
    if (length > block_.size())
        return source_.read(offset, destination, length);
    const bool inside = offset >= blockOffset_ && offset + length <= blockOffset_ + blockLength_;
    if (!inside && !fill(offset))
        return false;
    if (length > 0)
        std::memcpy(destination, block_.data() + (offset - blockOffset_), length);
    return true;
}

bool BlockReader::fill(uint64_t offset) {
    blockOffset_ = offset;
    // Near the end the block holds only the bytes left, so fill never reads past the source.
    blockLength_ = size_t(std::min<uint64_t>(block_.size(), source_.size() - offset));
    if (source_.read(offset, block_.data(), blockLength_))
        return true;
    // An empty block after a failed read keeps later reads from copying stale bytes.
    blockLength_ = 0;
    return false;
}
