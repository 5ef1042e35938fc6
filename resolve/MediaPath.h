#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// How a chosen input file is handed to the converters: where its file name starts, the
// name of its music file and the bytes of a path.
class MediaPath {
public:
    // Position of the last path component: after the last "/" or "\".
    static qsizetype fileNameStart(const QString &path);
    // The input path up to the last "." of its file name, followed by "m4a"; ".m4a" is
    // appended when the file name has no ".". Dots in folder names never count, so
    // the music file lands next to its input.
    static QString musicFileFor(const QString &inputPath);
    // A path as the converters take it: the file system's bytes (QFile::encodeName)
    // on POSIX; UTF-8 on Windows, where they open it through the wide-character API
    // and the local 8-bit code page could not name every file.
    static QByteArray converterBytes(const QString &path);
    // A path the converters give back.
    static QString fromConverterBytes(const std::string &path);
};
