#include "PiecePlan.h"

#include <algorithm>

qint64 PiecePlan::lastOf(qint64 from, qint64 total) const {
    const qint64 last = from + pieceBytes - 1;
    return total > 0 ? std::min(last, total - 1) : last;
}

QByteArray PiecePlan::range(qint64 from, qint64 total) const {
    if (inPieces())
        return "bytes=" + QByteArray::number(from) + '-' + QByteArray::number(lastOf(from, total));
    return from > 0 ? "bytes=" + QByteArray::number(from) + '-' : QByteArray();
}

bool PiecePlan::fits(const ContentRange &answer, qint64 from) const {
    if (answer.first != from)
        return false;
    // All of the file, when its start was asked for, is as good as every piece.
    return !inPieces() || answer.last == lastOf(from, answer.total) || answer.isWhole();
}
