/*
 * Walks the top-level boxes from offset 0, reading at most 16 header bytes each and stepping by
 * each box's size; the first failure ends the walk for good and records where an oversized box
 * claims to end.
 */
#include "TopLevelBoxes.h"

#include "Mp4Box.h"

#include <algorithm>
#include <cstring>

bool TopLevelBoxes::Box::is(const char *wanted) const {
    return std::memcmp(type, wanted, 4) == 0;
}

bool TopLevelBoxes::next(Box &box) {
    const uint64_t room = file_.size() - position_;
    if (truncated_ || room == 0)
        return false;
    uint8_t head[16];
    box.size = 0;
    const size_t available = size_t(std::min<uint64_t>(room, sizeof head));
    if (!file_.read(position_, head, available) ||
        !Mp4Box::readHeader(head, available, room, box.size, box.headerSize)) {
        truncated_ = true;
        if (box.size > room)
            truncatedEnd_ = position_ + box.size;
        return false;
    }
    box.offset = position_;
    std::memcpy(box.type, head + 4, 4);
    position_ += box.size;
    return true;
}
