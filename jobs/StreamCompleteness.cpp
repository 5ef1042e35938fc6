#include "StreamCompleteness.h"

#include "InputFile.h"
#include "MediaPath.h"
#include "Mp4Reach.h"

#include <QFile>
#include <QtEndian>

namespace {

quint32 be32(const QByteArray &b, int at) {
    return qFromBigEndian<quint32>(b.constData() + at);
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

bool StreamCompleteness::isWhole(const QString &path, const Expected &expected) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < expected.bytes)
        return false;
    const QByteArray head = file.peek(8);
    if (head.startsWith("FLV"))
        return flvIsWhole(file);
    InputFile input;
    if (head.size() < 8 ||
        input.open(MediaPath::converterPath(path).c_str()) != InputFile::Opening::Done)
        return false;
    const Mp4Reach reach = Mp4Reach::of(input);
    // The extractor's duration counts for the audio the fragments hold.
    return reach.isWhole(input.size()) &&
           (expected.seconds < 0 || reach.audioSeconds < 0 ||
            reach.audioSeconds + Mp4Reach::slackSeconds >= expected.seconds);
}
