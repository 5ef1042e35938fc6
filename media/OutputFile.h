#pragma once

#include "ByteSink.h"

#include <cstdint>
#include <string>

// A music file being written. Its bytes go to a temporary "NAME.part" beside the final
// name, and only a complete file is given the final name, never replacing a file there:
// a conversion that fails or is killed leaves nothing under the final name. The temporary
// file is made new, never over a file or through a link, so that it reserves its name:
// two conversions to one name, in one process or two, never share it. Paths are 8-bit:
// the bytes as they are on POSIX, UTF-8 on Windows.
class OutputFile : public ByteSink {
public:
    enum class Naming { Done, Exists, Failed };

    OutputFile() = default;
    ~OutputFile() override;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Starts the file that is to be named path. Exists when something has that name or its
    // temporary name already (a file, a folder, a link, another conversion's temporary
    // file); Failed when the file cannot be created there.
    Naming create(const char *path);
    bool write(const void *data, size_t length) override;
    // Stores the last data and closes the file; false when that fails.
    bool finish();
    // Gives the finished file the name path unless a file of that name exists.
    Naming name(const char *path);
    // Closes and deletes the temporary file, for conversions that did not succeed.
    void discard();

    // path followed by ".part"; when that would make a file name longer than file systems
    // take, a shorter name that still stands for path alone.
    static std::string temporaryName(const std::string &path);

    // From now on SIGINT and SIGTERM (Ctrl-C, a kill) remove the temporary files being
    // written before the program ends as the signal would end it. For the command line,
    // where a conversion is stopped that way.
    static void removeTemporaryFilesOnInterrupt();

private:
    bool close();
    void forget();

    intptr_t handle_ = -1;
    std::string temporary_;
};
