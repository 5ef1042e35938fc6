#include "InfoPageParser.h"

#include <QFile>
#include <array>
#include <optional>

namespace {

struct Escape {
    QChar character;
    const char *escape;
};

// "%" comes first so that encoding never re-encodes an escape it produced. Every escape
// is its character's code in upper-case hexadecimal.
const std::array<Escape, 28> escapes{{
    {u'%', "%25"}, {u' ', "%20"}, {u'$', "%24"}, {u'&', "%26"},  {u'"', "%22"}, {u'#', "%23"},
    {u'(', "%28"}, {u')', "%29"}, {u'/', "%2F"}, {u'\'', "%27"}, {u'+', "%2B"}, {u',', "%2C"},
    {u':', "%3A"}, {u';', "%3B"}, {u'<', "%3C"}, {u'>', "%3E"},  {u'=', "%3D"}, {u'?', "%3F"},
    {u'@', "%40"}, {u'[', "%5B"}, {u']', "%5D"}, {u'\\', "%5C"}, {u'^', "%5E"}, {u'_', "%5F"},
    {u'{', "%7B"}, {u'}', "%7D"}, {u'|', "%7C"}, {u'~', "%7E"},
}};

const QString streamMapMarker = QStringLiteral("url_encoded_fmt_stream_map=");
const QString quotedStreamMapMarker = QStringLiteral("fmt_stream_map\": \"");
const QString escapedSlash = QStringLiteral("\\/");

// Slot order of the format numbers: 22, 37, 85, 84.
const std::array<QString, 4> formatMarkers{QStringLiteral("itag=22"), QStringLiteral("itag=37"),
                                           QStringLiteral("itag=85"), QStringLiteral("itag=84")};

bool inTable(int byte) {
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> marks{};
        for (const Escape &e : escapes)
            marks[e.character.unicode()] = true;
        return marks;
    }();
    return byte >= 0 && byte < 128 && table[size_t(byte)];
}

int hexDigit(QChar c, bool lowerCaseToo) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (lowerCaseToo && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The byte that "%XX" at i spells, or nothing.
std::optional<int> escapedByte(const QString &text, qsizetype i, bool lowerCaseToo) {
    if (i + 2 >= text.size() || text.at(i) != QLatin1Char('%'))
        return std::nullopt;
    const int high = hexDigit(text.at(i + 1), lowerCaseToo);
    const int low = hexDigit(text.at(i + 2), lowerCaseToo);
    if (high < 0 || low < 0)
        return std::nullopt;
    return high * 16 + low;
}

// Appends the character that the percent sequences at i spell in UTF-8 and returns how many
// characters of text they took; 0, with nothing appended, when they spell none. A single
// byte needs upper-case digits, like the table's escapes.
qsizetype appendUtf8(const QString &text, qsizetype i, QString &out) {
    const std::optional<int> lead = escapedByte(text, i, true);
    if (!lead)
        return 0;
    if (*lead < 0x80) {
        if (!escapedByte(text, i, false))
            return 0;
        out += QChar(char16_t(*lead));
        return 3;
    }
    int length = 0;
    char32_t code = 0;
    if (*lead >= 0xC2 && *lead <= 0xDF) {
        length = 2;
        code = *lead & 0x1F;
    } else if (*lead >= 0xE0 && *lead <= 0xEF) {
        length = 3;
        code = *lead & 0x0F;
    } else if (*lead >= 0xF0 && *lead <= 0xF4) {
        length = 4;
        code = *lead & 0x07;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const std::optional<int> next = escapedByte(text, i + 3 * k, true);
        if (!next || (*next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | char32_t(*next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    if (QChar::requiresSurrogates(code)) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(char16_t(code));
    }
    return 3 * length;
}

// One left-to-right pass; what an escape produces is never read again. Text between escapes
// is copied a run at a time.
QString decode(const QString &text, bool utf8) {
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype i = text.indexOf(QLatin1Char('%'));
    while (i >= 0) {
        out += QStringView(text).mid(copied, i - copied);
        copied = i;
        qsizetype used = 0;
        if (const std::optional<int> byte = escapedByte(text, i, false); byte && inTable(*byte)) {
            out += QChar(char16_t(*byte));
            used = 3;
        } else if (utf8) {
            used = appendUtf8(text, i, out);
        }
        if (used == 0) {
            out += QLatin1Char('%');
            used = 1;
        }
        copied = i + used;
        i = text.indexOf(QLatin1Char('%'), copied);
    }
    out += QStringView(text).mid(copied);
    return out;
}

bool forbiddenInName(QChar c) {
    return QStringView(u"\\/:*?\"<>|").contains(c) || c.category() == QChar::Other_Control;
}

// Removes each "&" through the next ";". The search goes on one character after the
// removal point, so the character that follows a removed span is never its start.
QString removeEntitySpans(const QString &s) {
    qsizetype amp = s.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return s;
    QString out;
    out.reserve(s.size());
    out += QStringView(s).left(amp);
    qsizetype k = amp;        // s[k] is the "&" at position out.size() of the text so far
    qsizetype semicolon = -2; // the first ";" at or after k, once looked for
    for (;;) {
        if (semicolon != -1 && semicolon < k)
            semicolon = s.indexOf(QLatin1Char(';'), k);
        if (semicolon >= 0)
            k = semicolon + 1;
        const qsizetype length = out.size() + (s.size() - k);
        if (out.size() + 1 >= length - 1)
            break;
        out += s.at(k++);
        amp = s.indexOf(QLatin1Char('&'), k);
        if (amp < 0)
            break;
        out += QStringView(s).mid(k, amp - k);
        k = amp;
    }
    out += QStringView(s).mid(k);
    return out;
}

// Removes the text from the first open through the first close for as long as the first
// open comes before the first close and does not start the title.
void removeBracketed(QString &text, QChar open, QChar close) {
    qsizetype s = text.indexOf(open);
    qsizetype e = text.indexOf(close);
    if (s >= e || s <= 0)
        return;
    QString out;
    out.reserve(text.size());
    qsizetype k = 0;
    while (s < e && s > 0) {
        out += QStringView(text).mid(k, s - k);
        k = e + 1;
        s = text.indexOf(open, k);
        e = text.indexOf(close, k);
    }
    out += QStringView(text).mid(k);
    text = out;
}

QString collapseSpaces(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += QLatin1Char(' ');
        space = false;
        out += c;
    }
    return out;
}

} // namespace

InfoPage InfoPageParser::read(const QString &fileName) const {
    InfoPage result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    // Read at most one byte past the limit: a huge answer is never held in memory.
    QByteArray bytes = file.read(maxPageBytes + 1);
    file.close();
    if (bytes.size() > maxPageBytes) {
        result.outcome = InfoPage::Outcome::TooLarge;
        return result;
    }
    result.outcome = InfoPage::Outcome::Read;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString page = QString::fromUtf8(bytes);

    QString t =
        percentDecodeTitle(extractBetween(page, QStringLiteral("&title="), QStringLiteral("&")));
    t.replace(QLatin1Char('+'), QLatin1Char(' '));
    t.replace(escapedSlash, QStringLiteral("_"));
    t.remove(QLatin1Char('"'));
    result.title = t;
    cleanTitle(result.title);

    if (page.contains(QLatin1String("status=fail"))) {
        result.refusal =
            percentDecodeTitle(extractBetween(page, QStringLiteral("reason="), QStringLiteral("&")))
                .replace(QLatin1Char('+'), QLatin1Char(' '))
                .simplified();
    }

    QString streamMap;
    if (page.contains(streamMapMarker)) {
        streamMap = extractBetween(page, streamMapMarker, QStringLiteral("&"));
    } else if (page.contains(quotedStreamMapMarker)) {
        streamMap = extractBetween(page, quotedStreamMapMarker, QStringLiteral("&"));
        streamMap.replace(escapedSlash, QStringLiteral("/"));
    } else {
        streamMap = page;
    }
    if (streamMap.isEmpty())
        return result;
    const QString decodedMap = percentDecode(streamMap);

    std::array<QString, 4> formatSlots;
    t = percentEncode(t);
    for (const QStringView entryView : QStringView(decodedMap).split(QLatin1Char(','))) {
        // Every format marker holds "itag" and the encoded title cannot: an entry without it
        // fills no slot.
        if (!entryView.contains(QLatin1String("itag")))
            continue;
        const QString entry = entryView.toString();
        QString link =
            percentDecode(extractBetween(entry, QStringLiteral("url="), QStringLiteral("&")));
        link += QStringLiteral("&title=") + t;
        if (!link.contains(QStringLiteral("signature=")))
            link += QStringLiteral("&signature=") +
                    extractBetween(entry, QStringLiteral("sig="), QStringLiteral("&"));
        for (size_t slot = 0; slot < formatMarkers.size(); ++slot) {
            if (link.contains(formatMarkers[slot])) {
                formatSlots[slot] = link;
                break;
            }
        }
    }

    // Video: the best quality first (37, 22, 84, 85); music: 22, else 37.
    for (const size_t slot : {1, 0, 3, 2}) {
        if (!formatSlots[slot].isEmpty()) {
            result.videoLink = formatSlots[slot];
            result.musicLink = !formatSlots[0].isEmpty() ? formatSlots[0] : formatSlots[1];
            break;
        }
    }
    return result;
}

void InfoPageParser::parsePage(const QString &fileName, QList<QString> &links,
                               QString &title) const {
    const InfoPage page = read(fileName);
    links.insert(0, page.videoLink);
    links.insert(1, page.musicLink);
    if (page.outcome == InfoPage::Outcome::Read)
        title = page.title;
}

QString InfoPageParser::extractBetween(const QString &source, const QString &start,
                                       const QString &end) const {
    const qsizetype p = source.indexOf(start);
    if (p < 0)
        return QString();
    const QStringView rest = QStringView(source).mid(p + start.size());
    const qsizetype q = rest.indexOf(end);
    return (q >= 0 ? rest.left(q) : rest).toString();
}

QString InfoPageParser::percentDecode(const QString &text) const {
    return decode(text, false);
}

QString InfoPageParser::percentDecodeTitle(const QString &text) const {
    return decode(text, true);
}

QString InfoPageParser::percentEncode(const QString &text) const {
    // One pass gives what replacing the rows in table order gives: "%" goes first there,
    // and no escape holds another character of the table.
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 && inTable(u)) {
            static const char digits[] = "0123456789ABCDEF";
            const char escape[] = {'%', digits[u >> 4], digits[u & 15]};
            result += QLatin1String(escape, 3);
        } else {
            result += c;
        }
    }
    return result;
}

void InfoPageParser::cleanTitle(QString &title) const {
    QString kept;
    kept.reserve(title.size());
    for (const QChar c : std::as_const(title)) {
        if (!forbiddenInName(c))
            kept += c;
    }
    title = removeEntitySpans(kept);
    removeBracketed(title, QLatin1Char('('), QLatin1Char(')'));
    removeBracketed(title, QLatin1Char('['), QLatin1Char(']'));
    title = collapseSpaces(title);
}
