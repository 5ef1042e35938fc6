#pragma once

#include "ByteSink.h"

#include <cstdint>
#include <string>

// A music file being written. It is only ever created new, so no conversion overwrites a
// file, not even one that appears between a name check and the write. The path is 8-bit:
// the bytes as they are on POSIX, UTF-8 on Windows.
class OutputFile : public ByteSink {
public:
    enum class Creation { Created, Exists, Failed };

    OutputFile() = default;
    ~OutputFile() override;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    Creation create(const char *path);
    bool write(const void *data, size_t length) override;
    // False when the last data could not be stored.
    bool close();
    // Closes and deletes the file, for conversions that did not succeed.
    void discard();

private:
    intptr_t handle_ = -1;
    std::string path_;
};
