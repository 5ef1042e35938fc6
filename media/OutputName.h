#pragma once

#include <string>

class OutputFile;

// Output names that never replace an existing file: song.m4a, song(1).m4a, song(2).m4a ...
class OutputName {
public:
    // The next candidate after path, which ends in a four-character extension.
    static std::string next(const std::string &path);
    // Creates the first free name from path on and leaves that name in path; false when a
    // file cannot be created there at all.
    static bool createFree(OutputFile &file, std::string &path);
};
