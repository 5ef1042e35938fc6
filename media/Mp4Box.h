#pragma once

#include <cstdint>

// Search and copy of MP4 boxes in a box image held in memory.
class Mp4Box {
public:
    // The n-th box of the four-character type among the boxes that follow one another from
    // position up to end, or null. A box found always lies whole inside [position, end)
    // and is at least 8 bytes long; one that would not is treated as absent.
    static const uint8_t *findBox(const uint8_t *position, const uint8_t *end, const char *type,
                                  int n);
    // Copies length bytes of the box, or the whole box as its size field states when
    // length is 0.
    static void copyBox(const uint8_t *box, uint8_t *destination, uint32_t length);
    static uint32_t size(const uint8_t *box);
};
