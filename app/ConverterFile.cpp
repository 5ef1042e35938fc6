#include "ConverterFile.h"

ConverterFile converterFileOf(const QString &path) {
    // M4V and F4V are MP4 files under other names.
    for (const char *extension : {".mp4", ".m4v", ".f4v"}) {
        if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return ConverterFile::Mp4;
    }
    if (path.endsWith(QLatin1String(".flv"), Qt::CaseInsensitive))
        return ConverterFile::Flv;
    return ConverterFile::None;
}
