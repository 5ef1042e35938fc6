/*
 * Chooses the converter for a file from its first eight bytes, then from its extension, then from
 * the caller's fallback, so the content wins over the name.
 */
#include "InputKind.h"

#include <QFile>

namespace {

// MP4 and QuickTime files start with one of these boxes.
bool looksLikeMp4(const QByteArray &head) {
    static const QByteArrayList firstBoxes = {"ftyp", "moov", "mdat", "free", "skip",
                                              "wide", "pnot", "uuid", "styp"};
    return head.size() >= 8 && firstBoxes.contains(head.mid(4, 4));
}

} // namespace

InputKind detectInputKind(const QString &path, InputKind unknownAs) {
    QFile file(path);
    // A file that cannot be opened leaves head empty, and a short one leaves it under eight bytes;
    // both content checks then fail and the extension decides.
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.read(8);
    if (head.startsWith("FLV"))
        return InputKind::Flv;
    if (looksLikeMp4(head))
        return InputKind::Mp4;
    if (path.endsWith(QLatin1String(".flv"), Qt::CaseInsensitive))
        return InputKind::Flv;
    if (path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        return InputKind::Mp4;
    return unknownAs;
}
