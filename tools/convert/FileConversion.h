#pragma once

#include <QByteArray>
#include <QString>

class CutRange;

// Converts one input file into a music file next to it, as the converter tabs do.
class FileConversion {
public:
    // cut is null for the whole file.
    FileConversion(const QString &inputPath, const CutRange *cut);

    bool succeeded() const { return succeeded_; }
    // File-system bytes of the music file written, or of the input when none was.
    const QByteArray &reportedPath() const { return reportedPath_; }
    const QString &message() const { return message_; }

    // The input path up to the last "." of its file name, followed by "m4a".
    static QString outputPathFor(const QString &inputPath);
    // A path as the converters take it: the file system's bytes (QFile::encodeName)
    // on POSIX; UTF-8 on Windows, where they open it through the wide-character API
    // and the local 8-bit code page could not name every file.
    static QByteArray converterPath(const QString &path);

private:
    bool succeeded_ = false;
    QByteArray reportedPath_;
    QString message_;
};
