/*
 * Classifies a saved stream by its first 64 bytes. A box header is tested first, then the FLV
 * version-1 signature, and text is only the fallback for content that matches neither. A file that
 * cannot be opened counts as Other.
 */
#include "StreamCheck.h"

#include <QFile>

namespace {

// The boxes an MP4 file starts with.
const char *const firstBoxes[] = {"ftyp", "styp", "moov", "mdat", "free",
                                  "skip", "wide", "pdin", "sidx", "moof"};

bool startsWithBox(const QByteArray &head) {
    if (head.size() < 8)
        return false;
    // The size is big-endian: bytes 00 00 00 20 give 32. Sizes 2 to 7 cannot hold the 8-byte
    // header, so they are rejected.
    const quint32 size = quint32(quint8(head[0])) << 24 | quint32(quint8(head[1])) << 16 |
                         quint32(quint8(head[2])) << 8 | quint32(quint8(head[3]));
    // 0: up to the end of the file; 1: a 64-bit size follows the type.
    if (size != 0 && size != 1 && size < 8)
        return false;
    const QByteArray type = head.mid(4, 4);
    for (const char *box : firstBoxes) {
        if (type == box)
            return true;
    }
    return false;
}

bool looksLikeText(const QByteArray &head) {
    if (head.isEmpty())
        return false;
    for (const char c : head) {
        const auto u = quint8(c);
        // Any byte below 0x20 other than tab, newline or carriage return marks the head as binary.
        // Bytes 0x80 and above pass, so UTF-8 text counts as text.
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

} // namespace

StreamCheck::Kind StreamCheck::ofFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::Other;
    return ofHead(file.read(64));
}

StreamCheck::Kind StreamCheck::ofHead(const QByteArray &head) {
    if (startsWithBox(head))
        return Kind::Mp4;
    // "FLV", version 1.
    if (head.startsWith(QByteArrayLiteral("FLV\x01")))
        return Kind::Flv;
    return looksLikeText(head) ? Kind::Text : Kind::Other;
}
