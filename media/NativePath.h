#pragma once

#ifdef _WIN32
#include <string>

// File names reach the media classes as UTF-8 bytes; Windows opens them through the
// wide-character API so that names in any script work.
class NativePath {
public:
    static std::wstring wide(const char *utf8Path);
};
#endif
