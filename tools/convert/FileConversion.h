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

private:
    bool succeeded_ = false;
    QByteArray reportedPath_;
    QString message_;
};
