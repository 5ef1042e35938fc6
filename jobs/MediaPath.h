#pragma once

#include <QString>
#include <string>

// How a chosen input file is handed to the converters: where its file name starts and
// the bytes of its path.
class MediaPath {
public:
    // Position of the last path component: after the last "/" or "\".
    static qsizetype fileNameStart(const QString &path);
    // A path as the converters take it: the file system's bytes (QFile::encodeName)
    // on POSIX; UTF-8 on Windows, where they open it through the wide-character API
    // and the local 8-bit code page could not name every file.
    static std::string converterPath(const QString &path);
    // The converters' path back as the program names files.
    static QString fromConverterPath(const std::string &path);
};
