/*
 * Finds where the last path component starts and turns paths into converter byte strings and back,
 * UTF-8 on Windows, file-system encoding elsewhere.
 */
#include "MediaPath.h"

#include <QFile>

qsizetype MediaPath::fileNameStart(const QString &path) {
    // A missing separator gives -1, so a bare name starts at 0.
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

std::string MediaPath::converterPath(const QString &path) {
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString MediaPath::fromConverterPath(const std::string &path) {
#ifdef Q_OS_WIN
    return QString::fromStdString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}
