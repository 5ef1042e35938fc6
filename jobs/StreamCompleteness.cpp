#include "StreamCompleteness.h"

#include <QFile>
#include <QtEndian>

namespace {

quint32 be32(const QByteArray &b, int at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}

bool mp4IsWhole(QFile &file) {
    const qint64 size = file.size();
    qint64 at = 0;
    bool moov = false;
    while (at < size) {
        if (!file.seek(at))
            return false;
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            return false;
        qint64 boxSize = be32(head, 0);
        if (boxSize == 1) { // a 64-bit size follows the type
            if (head.size() < 16)
                return false;
            boxSize = qint64(qFromBigEndian<quint64>(head.constData() + 8));
        } else if (boxSize == 0) { // the box runs to the end of the file
            boxSize = size - at;
        }
        if (boxSize < 8 || boxSize > size - at)
            return false;
        moov = moov || head.mid(4, 4) == "moov";
        at += boxSize;
    }
    return moov;
}

bool flvIsWhole(QFile &file) {
    const qint64 size = file.size();
    if (!file.seek(0))
        return false;
    const QByteArray header = file.read(9);
    if (header.size() < 9)
        return false;
    // The header, then the first "previous tag size".
    qint64 at = qint64(be32(header, 5)) + 4;
    while (at < size) {
        if (!file.seek(at))
            return false;
        const QByteArray tag = file.read(11);
        if (tag.size() < 11)
            return false;
        const qint64 dataSize = be32(tag, 0) & 0xffffff;
        // Tag header, data and the size field after it; the last field may be left out.
        const qint64 end = at + 11 + dataSize;
        if (end > size)
            return false;
        at = end == size ? end : end + 4;
    }
    return at == size;
}

} // namespace

bool StreamCompleteness::isWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.peek(8);
    if (head.startsWith("FLV"))
        return flvIsWhole(file);
    if (head.size() == 8)
        return mp4IsWhole(file);
    return false;
}
