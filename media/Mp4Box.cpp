/*
 * Reads ISO box headers from a memory image and walks a box's children without leaving its bounds.
 * readHeader accepts the 32-bit size, the 64-bit size marked by 1 and the size 0 that runs to the
 * end of the room; at, child, holdsTable and versionedField return an empty box or false whenever
 * a size or field would pass the bytes available.
 */
#include "Mp4Box.h"

#include "BigEndian.h"

#include <cstring>

bool Mp4Box::readHeader(const uint8_t *head, uint64_t available, uint64_t room, uint64_t &size,
                        uint32_t &headerSize) {
    // available is what may be read, room what the box may span; at passes the same value for
    // both.
    if (available < 8 || room < 8)
        return false;
    const uint32_t size32 = readBe32(head);
    headerSize = 8;
    if (size32 == 0) {
        size = room;
    } else if (size32 == 1) {
        if (available < 16 || room < 16)
            return false;
        headerSize = 16;
        size = readBe64(head + 8);
    } else {
        size = size32;
    }
    // A size below its own header, such as 4, or past the room is refused.
    return size >= headerSize && size <= room;
}

Mp4Box Mp4Box::at(const uint8_t *start, uint64_t room) {
    uint64_t size = 0;
    uint32_t headerSize = 0;
    if (!readHeader(start, room, room, size, headerSize))
        return Mp4Box();
    return Mp4Box(start, size, headerSize);
}

bool Mp4Box::is(const char *type) const {
    return start_ && std::memcmp(start_ + 4, type, 4) == 0;
}

Mp4Box Mp4Box::child(const char *type, uint64_t skip, int n) const {
    if (!start_ || skip > contentSize())
        return Mp4Box();
    const uint8_t *position = content() + skip;
    const uint8_t *end = start_ + size_;
    int count = 0;
    while (position < end) {
        const Mp4Box box = at(position, uint64_t(end - position));
        // One malformed sibling ends the search with an empty box.
        if (!box)
            return Mp4Box();
        // n counts matches from 1, so n = 2 returns the second child of that type.
        if (box.is(type) && ++count == n)
            return box;
        position += box.size();
    }
    return Mp4Box();
}

bool Mp4Box::holdsTable(uint64_t countAt, uint64_t entrySize) const {
    const uint64_t size = contentSize();
    if (size < countAt + 4)
        return false;
    const uint64_t count = readBe32(content() + countAt);
    // Dividing by the entry size avoids overflow in count times entrySize; an entry size of 0 is
    // taken as 1.
    return count <= (size - countAt - 4) / (entrySize ? entrySize : 1);
}

bool Mp4Box::versionedField(uint64_t offsetV0, uint64_t offsetV1, uint32_t &value) const {
    if (!start_ || contentSize() < 4)
        return false;
    // Version byte 1 selects offsetV1; any other version reads at offsetV0.
    const uint64_t at = content()[0] == 1 ? offsetV1 : offsetV0;
    if (contentSize() < at + 4)
        return false;
    value = readBe32(content() + at);
    return true;
}
