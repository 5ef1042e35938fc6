#include "InfoPageParser.h"

#include <QFile>
#include <array>

namespace {

struct Escape {
    QChar character;
    const char *escape;
};

// "%" comes first so that encoding never re-encodes an escape it produced.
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

void removeBracketed(QString &text, QChar open, QChar close) {
    for (;;) {
        const qsizetype s = text.indexOf(open);
        const qsizetype e = text.indexOf(close);
        if (s >= e || s <= 0)
            return;
        text.remove(s, e - s + 1);
    }
}

} // namespace

void InfoPageParser::parsePage(const QString &fileName, QList<QString> &links,
                               QString &title) const {
    links.insert(0, QString());
    links.insert(1, QString());

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString page = QString::fromUtf8(bytes);

    QString t = percentDecode(extractBetween(page, QStringLiteral("&title="), QStringLiteral("&")));
    t.replace(QLatin1Char('+'), QLatin1Char(' '));
    t.replace(escapedSlash, QStringLiteral("_"));
    t.remove(QLatin1Char('"'));
    title = t;
    cleanTitle(title);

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
        return;
    const QStringList entries = percentDecode(streamMap).split(QLatin1Char(','));

    std::array<QString, 4> formatSlots;
    t = percentEncode(t);
    for (const QString &entry : entries) {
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
            links[0] = formatSlots[slot];
            links[1] = !formatSlots[0].isEmpty() ? formatSlots[0] : formatSlots[1];
            return;
        }
    }
}

QString InfoPageParser::extractBetween(const QString &source, const QString &start,
                                       const QString &end) const {
    const qsizetype p = source.indexOf(start);
    if (p < 0)
        return QString();
    QString rest = source.mid(p + start.size());
    const qsizetype q = rest.indexOf(end);
    if (q >= 0)
        rest.truncate(q);
    return rest;
}

QString InfoPageParser::percentDecode(const QString &text) const {
    QString result = text;
    qsizetype i = result.indexOf(QLatin1Char('%'));
    while (i >= 0 && i + 2 < result.size()) {
        const QStringView candidate = QStringView(result).mid(i, 3);
        for (const Escape &e : escapes) {
            if (candidate == QLatin1String(e.escape)) {
                result.replace(i, 3, e.character);
                break;
            }
        }
        // Resuming after the produced character keeps a decoded "%" from being
        // read as a new escape.
        i = result.indexOf(QLatin1Char('%'), i + 1);
    }
    return result;
}

QString InfoPageParser::percentEncode(const QString &text) const {
    QString result = text;
    for (const Escape &e : escapes)
        result.replace(e.character, QLatin1String(e.escape));
    return result;
}

void InfoPageParser::cleanTitle(QString &title) const {
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        title.remove(c);

    qsizetype i = title.indexOf(QLatin1Char('&'));
    while (i >= 0) {
        const qsizetype j = title.indexOf(QLatin1Char(';'), i);
        if (j >= 0)
            title.remove(i, j - i + 1);
        ++i;
        if (i >= title.size() - 1)
            break;
        i = title.indexOf(QLatin1Char('&'), i);
    }

    removeBracketed(title, QLatin1Char('('), QLatin1Char(')'));
    removeBracketed(title, QLatin1Char('['), QLatin1Char(']'));
}
