#pragma once

#include "OutputFile.h"

#include <cstdint>
#include <string>

// Output names that never replace an existing file: song.m4a, song(1).m4a, song(2).m4a ...
class OutputName {
public:
    // The next candidate after path, which ends in a four-character extension.
    static std::string next(const std::string &path);
    // Creates the first free name from path on and leaves that name in path; false when a
    // file cannot be created there at all.
    static bool createFree(OutputFile &file, std::string &path);

    // Writes a new file at the first free name from path on. write(sink) returns a
    // converter result; anything but 1, or a failed close, removes the file again, so a
    // failed conversion leaves nothing behind. path ends as the name written, or empty.
    template <class Write> static uint32_t writeFree(std::string &path, Write &&write) {
        OutputFile output;
        if (!createFree(output, path)) {
            path.clear();
            return 2;
        }
        uint32_t result = write(output);
        if (result == 1 && !output.close())
            result = 2;
        if (result != 1) {
            output.discard();
            path.clear();
        }
        return result;
    }
};
