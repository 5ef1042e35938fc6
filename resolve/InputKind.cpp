#include "InputKind.h"

#include <QFile>

namespace {

bool looksLikeMp4(const QByteArray &head) {
    if (head.size() < 8)
        return false;
    const uint32_t size = (uint32_t(uchar(head[0])) << 24) | (uint32_t(uchar(head[1])) << 16) |
                          (uint32_t(uchar(head[2])) << 8) | uint32_t(uchar(head[3]));
    // Size 0 means "to the end of the file", 1 a 64-bit size after the type.
    if (size > 1 && size < 8)
        return false;
    for (int i = 4; i < 8; ++i) {
        if (head[i] < 0x20 || head[i] > 0x7e)
            return false;
    }
    return true;
}

} // namespace

InputKind detectInputKind(const QString &path) {
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.read(8);
    if (head.startsWith("FLV"))
        return InputKind::Flv;
    if (looksLikeMp4(head))
        return InputKind::Mp4;
    return path.endsWith(QLatin1String(".flv"), Qt::CaseInsensitive) ? InputKind::Flv
                                                                     : InputKind::Mp4;
}
