/*
 * Derives the music file's name from an input path and converts paths to and from the byte form
 * the converters use.
 */
#include "MediaPath.h"

#include <QFile>

qsizetype MediaPath::fileNameStart(const QString &path) {
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

QString MediaPath::musicFileFor(const QString &inputPath) {
    const qsizetype dot = inputPath.lastIndexOf(QLatin1Char('.'));
    // Example: in "/a/my.music/song" the last dot is at 5, before the name start at 12, so ".m4a"
    // is appended; a path with no dot gives -1 and takes this branch as well.
    if (dot < fileNameStart(inputPath))
        return inputPath + QLatin1String(".m4a");
    return inputPath.left(dot + 1) + QLatin1String("m4a");
}

QByteArray MediaPath::converterBytes(const QString &path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString MediaPath::fromConverterBytes(const std::string &path) {
    const QByteArray bytes = QByteArray::fromStdString(path);
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    return QFile::decodeName(bytes);
#endif
}
