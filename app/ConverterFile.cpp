#include "ConverterFile.h"

ConverterFile converterFileOf(const QString &path) {
    if (path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        return ConverterFile::Mp4;
    if (path.endsWith(QLatin1String(".flv"), Qt::CaseInsensitive))
        return ConverterFile::Flv;
    return ConverterFile::None;
}
