#include "MediaPath.h"

#include <QFile>

QString MediaPath::musicFileFor(const QString &inputPath) {
    const qsizetype nameStart =
        qMax(inputPath.lastIndexOf(QLatin1Char('/')), inputPath.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = inputPath.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart)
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
