#ifndef CLIPWREN_CONTENTRANGE_H
#define CLIPWREN_CONTENTRANGE_H

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The value of a Content-Range header of a 206 answer: "bytes FIRST-LAST/TOTAL", TOTAL
// being "*" when the server does not know it.
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1; // -1: unknown

    // Empty for anything but a well-formed, consistent byte range.
    static std::optional<ContentRange> parse(const QByteArray &value);

    // The range is the entity from its first to its last byte.
    bool isWhole() const { return first == 0 && total == last + 1; }
};

#endif
