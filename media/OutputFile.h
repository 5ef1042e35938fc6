#pragma once

#include "ByteSink.h"

#include <cstdint>
#include <string>

// A music file being written. Its bytes go to a temporary "NAME.part" beside the final
// name, and only a complete file is given the final name, never replacing a file there:
// a conversion that fails or is killed leaves nothing under the final name. Paths are
// 8-bit: the bytes as they are on POSIX, UTF-8 on Windows.
class OutputFile : public ByteSink {
public:
    enum class Naming { Done, Exists, Failed };

    OutputFile() = default;
    ~OutputFile() override;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Starts the file that is to be named path; false when it cannot be created there.
    bool create(const char *path);
    bool write(const void *data, size_t length) override;
    // Stores the last data and closes the file; false when that fails.
    bool finish();
    // Gives the finished file the name path unless a file of that name exists.
    Naming name(const char *path);
    // Closes and deletes the temporary file, for conversions that did not succeed.
    void discard();

    static std::string temporaryName(const std::string &path) { return path + ".part"; }

private:
    bool close();

    intptr_t handle_ = -1;
    std::string temporary_;
};
