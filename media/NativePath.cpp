/*
 * Converts UTF-8 paths to UTF-16 for the wide Windows file calls.
 */
#ifdef _WIN32
#include "NativePath.h"

#include <windows.h>

std::wstring NativePath::wide(const char *utf8Path) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8Path, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring result(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Path, -1, &result[0], length);
    // With -1 as the input length, the count includes the terminating null the call writes, so it
    // is dropped here.
    result.resize(size_t(length) - 1);
    return result;
}
#endif
