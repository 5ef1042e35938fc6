/*
 * Reads the box tree of an MP4-style file held in memory. Each box starts with a 4-byte big-endian
 * size that includes its own 8-byte header, then a 4-byte type. offset and box find one box by
 * descending a slash path level by level; tree and walk list every box depth-first; entries reads
 * a table box's fields. childrenAt supplies, for each container type, how far into the box its
 * children begin.
 */
#include "BoxView.h"

namespace {
// Types whose content walk opens as child boxes; every other box is listed but not entered.
const QList<QByteArray> containers = {"moov",
                                      "trak",
                                      "mdia",
                                      "minf",
                                      "stbl",
                                      "dinf",
                                      "mvex",
                                      "udta",
                                      "meta",
                                      "ilst",
                                      "moof",
                                      "traf",
                                      "mfra",
                                      "dref",
                                      "stsd",
                                      "\xA9nam",
                                      "\xA9"
                                      "ART",
                                      "mp4a"};
}

// Big-endian: bytes 00 00 01 00 give 256.
quint32 BoxView::u32(const QByteArray &bytes, qsizetype at) {
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Children begin after the 8-byte header, plus 4 bytes of version and flags for meta, plus a
// 4-byte entry count for dref and stsd, and past the 28 bytes of fixed audio sample fields for
// mp4a.
qsizetype BoxView::childrenAt(const QByteArray &type) {
    if (type == "meta" || type == "dref")
        return 12 + (type == "dref" ? 4 : 0);
    if (type == "stsd")
        return 16;
    if (type == "mp4a")
        return 36;
    return 8;
}

// Searches the siblings in [from, to) for each part of the path, then narrows the range to that
// box's children. With a 32-byte box first in the file and moov next, "moov/trak" finds moov at 32
// and then searches from 40 up to 32 plus moov's size.
qsizetype BoxView::offset(const QString &path) const {
    qsizetype from = 0;
    qsizetype to = file_.size();
    qsizetype found = -1;
    for (const QString &part : path.split('/')) {
        const QByteArray wanted = part.toLatin1();
        found = -1;
        for (qsizetype at = from; at + 8 <= to;) {
            const quint32 size = u32(file_, at);
            // A size under 8 would never move past the header, and one running past the range
            // leaves the parent, so the search gives up with -1.
            if (size < 8 || at + size > to)
                return -1;
            if (file_.mid(at + 4, 4) == wanted) {
                found = at;
                break;
            }
            at += size;
        }
        if (found < 0)
            return -1;
        from = found + childrenAt(wanted);
        to = found + u32(file_, found);
    }
    return found;
}

QByteArray BoxView::box(const QString &path) const {
    const qsizetype at = offset(path);
    // The whole box, header included.
    return at < 0 ? QByteArray() : file_.mid(at, u32(file_, at));
}

QStringList BoxView::tree() const {
    QStringList out;
    walk(0, file_.size(), 0, out);
    return out;
}

// Appends one line per box and recurses into containers, with depth counting the levels below the
// top.
void BoxView::walk(qsizetype from, qsizetype to, int depth, QStringList &out) const {
    for (qsizetype at = from; at + 8 <= to;) {
        const quint32 size = u32(file_, at);
        const QByteArray type = file_.mid(at + 4, 4);
        out << QStringLiteral("%1 %2 %3").arg(depth).arg(QString::fromLatin1(type)).arg(size);
        // The bad size is still listed, but the rest of this level cannot be located.
        if (size < 8)
            return;
        // mdat content is media data, not boxes.
        if (containers.contains(type) && type != "mdat")
            walk(at + childrenAt(type), qMin<qsizetype>(at + size, to), depth + 1, out);
        at += size;
    }
}

// Skips the 8-byte header and 4 bytes of version and flags; stsz has a sample size field before
// its count, so it starts 4 bytes later.
QList<quint32> BoxView::entries(const QByteArray &box) {
    QList<quint32> out;
    const qsizetype first = box.mid(4, 4) == "stsz" ? 16 : 12;
    for (qsizetype at = first; at + 4 <= box.size(); at += 4)
        out << u32(box, at);
    return out;
}
