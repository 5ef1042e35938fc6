/*
 * Picks one stream to download from the formats an extractor lists. choose() runs best() with a
 * usability test and a ranking: for Music it first tries AAC audio-only streams, then, as for
 * Video, progressive MP4. best() skips any format that is not a single plain HTTP(S) request. When
 * nothing qualifies, offered() summarises the list for the reason shown to the user.
 */
#include "FormatChoice.h"

#include <QStringList>

#include <functional>

namespace {

// More formats than this are summed up, so that a reason stays one line.
constexpr int namedFormats = 10;

bool singleRequest(const ExtractorFormat &format) {
    // Both the protocol field and the URL's scheme must be http or https. For example, a format
    // whose protocol says https but whose URL has another scheme is rejected.
    const QString scheme = format.url.scheme().toLower();
    return (format.protocol == QLatin1String("http") ||
            format.protocol == QLatin1String("https")) &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isAac(const QString &acodec) {
    // Matches codec strings such as "mp4a.40.2".
    return acodec.startsWith(QLatin1String("mp4a"));
}

bool isAacAudio(const ExtractorFormat &format) {
    return !format.hasVideo() && isAac(format.acodec) &&
           (format.ext == QLatin1String("m4a") || format.ext == QLatin1String("mp4"));
}

// Codecs the extractor does not name (a bare file on a web page) count as present and AAC.
bool isProgressiveMp4(const ExtractorFormat &format) {
    return format.hasVideo() && format.ext == QLatin1String("mp4") &&
           (format.acodec.isEmpty() || isAac(format.acodec));
}

double audioRate(const ExtractorFormat &format) {
    // Each rate falls back to the other field when its own is missing. A format with neither ranks
    // at 0, the lowest.
    return format.abr > 0 ? format.abr : format.tbr;
}

double totalRate(const ExtractorFormat &format) {
    return format.tbr > 0 ? format.tbr : format.abr;
}

bool betterVideo(const ExtractorFormat &a, const ExtractorFormat &b) {
    if (a.height != b.height)
        return a.height > b.height;
    // Equal heights compare by rate. With >=, a later format with the same rate replaces the
    // earlier one.
    return totalRate(a) >= totalRate(b);
}

bool betterAudio(const ExtractorFormat &a, const ExtractorFormat &b) {
    return audioRate(a) >= audioRate(b);
}

const ExtractorFormat *best(const QList<ExtractorFormat> &formats,
                            const std::function<bool(const ExtractorFormat &)> &usable,
                            bool (*better)(const ExtractorFormat &, const ExtractorFormat &)) {
    const ExtractorFormat *chosen = nullptr;
    // A format replaces the current pick when better() holds, and better() returns true on a tie,
    // so the last of equals wins. The returned pointer points into formats, and choose() copies
    // its fields before returning.
    for (const ExtractorFormat &format : formats)
        if (singleRequest(format) && usable(format) && (!chosen || better(format, *chosen)))
            chosen = &format;
    return chosen;
}

QString describe(const ExtractorFormat &format) {
    // Example: id "251", ext "webm", acodec "opus" gives "251 webm opus". An AAC audio stream
    // shows "mp4a" without the codec's details. An HLS format adds its protocol in parentheses,
    // and an empty id shows as "?".
    QString line = format.id.isEmpty() ? QStringLiteral("?") : format.id;
    if (!format.ext.isEmpty())
        line += QLatin1Char(' ') + format.ext;
    if (!format.hasVideo() && format.hasAudio() && !format.acodec.isEmpty())
        line += QLatin1Char(' ') + format.acodec.section(QLatin1Char('.'), 0, 0);
    else if (!format.hasAudio() && format.hasVideo())
        line += QLatin1String(" video only");
    if (!singleRequest(format))
        line += QStringLiteral(" (%1)").arg(format.protocol.isEmpty() ? format.url.scheme()
                                                                      : format.protocol);
    return line;
}

} // namespace

FormatChoice::Chosen FormatChoice::choose(const QList<ExtractorFormat> &formats, Purpose purpose) {
    const ExtractorFormat *format = nullptr;
    if (purpose == Purpose::Music)
        format = best(formats, isAacAudio, betterAudio);
    // Music falls back to the progressive MP4 when no AAC audio-only stream qualifies.
    if (!format)
        format = best(formats, isProgressiveMp4, betterVideo);

    Chosen chosen;
    if (!format) {
        chosen.reason = offered(formats);
        return chosen;
    }
    chosen.found = true;
    chosen.formatId = format->id;
    chosen.url = format->url;
    chosen.ext = format->ext;
    chosen.headers = format->headers;
    chosen.droppedHeaders = format->droppedHeaders;
    chosen.fileSize = format->fileSize;
    chosen.chunkSize = format->chunkSize;
    // After the Music fallback the chosen stream has video, so audioOnly is false.
    chosen.audioOnly = !format->hasVideo();
    return chosen;
}

QString FormatChoice::offered(const QList<ExtractorFormat> &formats) {
    if (formats.isEmpty())
        return QStringLiteral("no formats offered");
    QStringList lines;
    // With 12 formats this names the first 10 and adds "2 more".
    for (qsizetype i = 0; i < formats.size() && i < namedFormats; ++i)
        lines.append(describe(formats[i]));
    if (formats.size() > namedFormats)
        lines.append(QStringLiteral("%1 more").arg(formats.size() - namedFormats));
    return QStringLiteral("offered: ") + lines.join(QStringLiteral(", "));
}
