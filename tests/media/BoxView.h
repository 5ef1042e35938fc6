#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads a music file's box tree for the checks of the tests.
class BoxView {
public:
    explicit BoxView(const QByteArray &file) : file_(file) {}

    // The box at a slash-separated path such as "moov/trak/mdia/minf/stbl/stsc"; an empty
    // array when there is none. "udta/meta" children start after its version and flags.
    QByteArray box(const QString &path) const;
    // Offset of that box in the file, -1 when there is none.
    qsizetype offset(const QString &path) const;
    // Type and size of each box in file order, one "depth type size" line per box.
    QStringList tree() const;

    static quint32 u32(const QByteArray &bytes, qsizetype at);
    // The 32-bit fields of a table box from its entry count on (its sample count for stsz).
    static QList<quint32> entries(const QByteArray &box);

private:
    void walk(qsizetype from, qsizetype to, int depth, QStringList &out) const;
    static qsizetype childrenAt(const QByteArray &type);

    QByteArray file_;
};
