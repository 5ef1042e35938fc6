#pragma once

#include <string>

// A file name made fit for one line of output: a backslash and control characters are
// written as escapes ("\\", "\n", "\t", "\r", "\x01"), so that a name with a line break
// or a tab never splits its line or its fields. Every other byte stays as it is.
class LineText {
public:
    static std::string escaped(const std::string &name);
};
