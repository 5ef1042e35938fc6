#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Forward writer of ISO base media boxes. A box is opened, filled and closed; closing
// fills in its size from what was written inside it.
class BoxWriter {
public:
    void put8(uint8_t value);
    void put16(uint16_t value);
    void put32(uint32_t value);
    void put64(uint64_t value);
    void bytes(const void *data, size_t length);
    void zeros(size_t length);
    void open(const char *type);
    void openFull(const char *type, uint32_t flags, uint8_t version = 0);
    // Times and durations take 64 bits in a version 1 box (wide), 32 in version 0.
    void putTime(uint64_t value, bool wide);
    // A full box that starts with its creation and modification time (mvhd, tkhd, mdhd),
    // both stamp, in version 1 when wide.
    void openTimed(const char *type, uint32_t flags, bool wide, uint64_t stamp);
    void close();

    // Makes room for that many bytes in all, so that a large box is not copied as it grows.
    void reserve(size_t bytes) { bytes_.reserve(bytes); }
    size_t size() const { return bytes_.size(); }
    // Overwrites four bytes already written, at a position size() returned earlier.
    void patch32(size_t at, uint32_t value);
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_;
};
