#ifndef CLIPWREN_PIECEPLAN_H
#define CLIPWREN_PIECEPLAN_H

#include "ContentRange.h"

#include <QByteArray>
#include <QtGlobal>

// Which bytes a request asks for: the rest of the file at once or, for servers that slow
// down requests for the whole file, Range pieces of a fixed size. Whether an answer's range
// is the piece asked for.
class PiecePlan {
public:
    // pieceBytes 0 (or less): the rest of the file in one request.
    explicit PiecePlan(qint64 pieceBytes = 0) : pieceBytes(pieceBytes > 0 ? pieceBytes : 0) {}

    bool inPieces() const { return pieceBytes > 0; }

    // The Range value of a request from byte `from` of a file of `total` bytes (-1 when not
    // known yet); empty when the request asks for the whole file.
    QByteArray range(qint64 from, qint64 total) const;

    // The answer starts at `from` and, in pieces, ends where the piece asked for ends (after
    // its size or at the end of the file, whichever comes first) or is the whole file.
    bool fits(const ContentRange &answer, qint64 from) const;

private:
    qint64 lastOf(qint64 from, qint64 total) const;

    qint64 pieceBytes;
};

#endif
