#include "Mp4Box.h"

#include "BigEndian.h"

#include <cstring>

const uint8_t *Mp4Box::findBox(const uint8_t *position, const uint8_t *end, const char *type,
                               int n) {
    if (n < 1 || !position || position > end)
        return nullptr;
    int count = 0;
    while (end - position >= 8) {
        const uint32_t size = readBe32(position);
        const uint64_t room = uint64_t(end - position);
        const bool whole = size >= 8 && size <= room;
        if (std::memcmp(position + 4, type, 4) == 0 && ++count == n)
            return whole ? position : nullptr;
        if (!whole || size == room)
            return nullptr;
        position += size;
    }
    return nullptr;
}

void Mp4Box::copyBox(const uint8_t *box, uint8_t *destination, uint32_t length) {
    std::memcpy(destination, box, length ? length : size(box));
}

uint32_t Mp4Box::size(const uint8_t *box) {
    return readBe32(box);
}
