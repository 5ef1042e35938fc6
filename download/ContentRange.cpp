/*
 * Parses a Content-Range value into a ContentRange. It takes only "bytes FIRST-LAST/TOTAL" with
 * plain decimal numbers, where LAST is not below FIRST and TOTAL, unless it is "*", lies above
 * LAST; anything else gives an empty optional.
 */
#include "ContentRange.h"

namespace {

// A run of decimal digits that fits into qint64; empty for anything else.
std::optional<qint64> number(const QByteArray &text) {
    // At most eighteen digits keep every value below qint64's maximum of about 9.2e18, so
    // toLongLong cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

} // namespace

std::optional<ContentRange> ContentRange::parse(const QByteArray &value) {
    const QByteArray text = value.trimmed();
    if (!text.toLower().startsWith("bytes "))
        return std::nullopt;
    const QByteArray rangeText = text.mid(6).trimmed();
    const qsizetype dash = rangeText.indexOf('-');
    const qsizetype slash = rangeText.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    const auto first = number(rangeText.left(dash));
    const auto last = number(rangeText.mid(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first)
        return std::nullopt;
    ContentRange range;
    range.first = *first;
    range.last = *last;
    const QByteArray total = rangeText.mid(slash + 1);
    if (total != "*") {
        const auto whole = number(total);
        // For example, "bytes 0-99/100" gives total 100, while "bytes 0-99/99" is refused because
        // byte 99 cannot lie in a 99-byte entity.
        if (!whole || *whole <= *last)
            return std::nullopt;
        range.total = *whole;
    }
    return range;
}
