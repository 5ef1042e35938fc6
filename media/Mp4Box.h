#pragma once

#include <cstdint>

// A box inside an image held in memory. Sizes may be 32-bit, 64-bit (size field 1) or
// "to the end of the enclosing box" (size field 0). A box found always lies whole
// inside its parent.
class Mp4Box {
public:
    Mp4Box() = default;
    // The box at start, if its header fits in room bytes and its size does too.
    static Mp4Box at(const uint8_t *start, uint64_t room);
    // Size and header size of the box whose header starts at head, with available bytes
    // of it readable and room bytes up to the end of its parent. False when the header
    // is cut short or the box would not fit.
    static bool readHeader(const uint8_t *head, uint64_t available, uint64_t room, uint64_t &size,
                           uint32_t &headerSize);

    explicit operator bool() const { return start_ != nullptr; }
    bool is(const char *type) const;
    const uint8_t *start() const { return start_; }
    uint64_t size() const { return size_; }
    const uint8_t *content() const { return start_ + headerSize_; }
    uint64_t contentSize() const { return size_ - headerSize_; }
    // The n-th child of the type among the boxes that start skip bytes into the content
    // (the version and flags of a full box, the fields of a sample entry), or none.
    Mp4Box child(const char *type, uint64_t skip = 0, int n = 1) const;
    // Whether the content holds a count at countAt and that many entries of entrySize
    // bytes right after it.
    bool holdsTable(uint64_t countAt, uint64_t entrySize) const;
    // A 32-bit field of a full box whose offset depends on its version: 32-bit times before
    // it in version 0, 64-bit ones in version 1. False when the box does not hold it.
    bool versionedField(uint64_t offsetV0, uint64_t offsetV1, uint32_t &value) const;

private:
    Mp4Box(const uint8_t *start, uint64_t size, uint32_t headerSize)
        : start_(start), size_(size), headerSize_(headerSize) {}

    const uint8_t *start_ = nullptr;
    uint64_t size_ = 0;
    uint32_t headerSize_ = 0;
};
