/*
 * Reads and writes big-endian integers byte by byte. Results therefore do not depend on the host's
 * byte order or on pointer alignment.
 */
#pragma once

#include <cstdint>

// Every integer in MP4 and FLV files is big-endian.
inline uint32_t readBe32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline uint64_t readBe64(const uint8_t *p) {
    // The high word is stored first.
    return uint64_t(readBe32(p)) << 32 | readBe32(p + 4);
}

inline uint32_t readBe24(const uint8_t *p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}

inline void writeBe32(uint8_t *p, uint32_t value) {
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}
