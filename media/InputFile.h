#pragma once

#include "ByteSource.h"

#include <cstdint>

// An input file read by position only, so that only the bytes a conversion needs are
// ever read. The path is 8-bit: the bytes as they are on POSIX, UTF-8 on Windows.
class InputFile : public ByteSource {
public:
    InputFile() = default;
    ~InputFile() override;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // False when the path does not name a readable regular file.
    bool open(const char *path);
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void *destination, size_t length) override;

private:
    void close();

    intptr_t handle_ = -1;
    uint64_t size_ = 0;
};
