/*
 * Imitates a video service over HttpServer using the files of one folder. The constructor routes
 * three paths: the information page gives stream addresses, a stream checks the signature and
 * redirects to /media, and /media delivers the file. Each handler looks the id up in a fresh
 * folder listing, so files added while running are seen on the next request.
 */
#include "StandinService.h"

#include "InfoPageParser.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const int formats[] = {22, 37};
// If NAME.mp4 and NAME.html both exist, videoIds lists NAME twice and videoFile takes whichever
// the listing returns first.
const QStringList videoPatterns = {QStringLiteral("*.mp4"), QStringLiteral("*.html")};

// As the service writes a form field: UTF-8, every byte but letters, digits and "-._~"
// percent-encoded, spaces as "+".
QString formEncoded(const QString &text) {
    // Spaces are kept out of percent-encoding and then turned into "+", e.g. "a b/é" becomes
    // "a+b%2F%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, " ").replace(' ', '+'));
}

QString idOf(const HttpRequest &request, const QByteArray &key) {
    return QString::fromUtf8(request.query(key));
}

HttpResponse plain(int status, const QByteArray &body) {
    HttpResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    response.body = body;
    return response;
}

} // namespace

StandinService::StandinService(HttpServer &server, const QString &folder)
    : server(server), folder(folder) {
    server.route("/get_video_info", [this](const HttpRequest &r) { return infoPage(r); });
    server.route("/videoplayback", [this](const HttpRequest &r) { return stream(r); });
    server.route("/media", [this](const HttpRequest &r) { return media(r); });
}

QFileInfoList StandinService::videoFiles() const {
    return folder.entryInfoList(videoPatterns, QDir::Files);
}

QStringList StandinService::videoIds() const {
    QStringList ids;
    for (const QFileInfo &file : videoFiles())
        ids << file.completeBaseName();
    // Sorted because the listing's order is not relied on for the printed list.
    ids.sort();
    return ids;
}

QString StandinService::videoFile(const QString &id) const {
    // An empty id matches no file, so every handler answers "not found" for it.
    if (id.isEmpty())
        return QString();
    for (const QFileInfo &file : videoFiles()) {
        // completeBaseName drops only the last suffix, so "a.b.mp4" is the video "a.b".
        if (file.completeBaseName() == id)
            return file.absoluteFilePath();
    }
    return QString();
}

QByteArray StandinService::streamAddress(const QString &id, int format) const {
    // For example, id "x y" with format 22 gives the server address, then
    // "/videoplayback?id=x%20y&itag=22".
    return server.url("/videoplayback?id=").toEncoded() + id.toUtf8().toPercentEncoding() +
           "&itag=" + QByteArray::number(format);
}

HttpResponse StandinService::infoPage(const HttpRequest &request) const {
    const QString id = idOf(request, "video_id");
    // An unknown id still gets status 200, with the failure reported inside the page.
    if (videoFile(id).isEmpty())
        return plain(200, "status=fail&errorcode=150&reason=This+video+is+unavailable.");

    // The stream map's second level of encoding uses the escapes the program decodes.
    const InfoPageParser encoder;

    QStringList entries;
    for (const int format : formats) {
        const QString address = QString::fromUtf8(streamAddress(id, format));
        // The sig field carries the value that stream() later checks. Format 37 is labelled hd1080
        // and the other format hd720.
        entries << QStringLiteral("itag=%1&url=%2&sig=%3&quality=%4")
                       .arg(format)
                       .arg(encoder.percentEncode(address), QLatin1String(signature),
                            format == 37 ? QLatin1String("hd1080") : QLatin1String("hd720"));
    }
    const QString page =
        QStringLiteral("status=ok&video_id=") + formEncoded(id) + QStringLiteral("&title=") +
        formEncoded(id) + QStringLiteral("&url_encoded_fmt_stream_map=") +
        encoder.percentEncode(entries.join(QLatin1Char(','))) + QStringLiteral("&length_seconds=0");
    return plain(200, page.toUtf8());
}

HttpResponse StandinService::stream(const HttpRequest &request) const {
    const QString id = idOf(request, "id");
    if (videoFile(id).isEmpty())
        return plain(404, "no such video");
    // The page hands the value out as "sig", but the stream wants it back as "signature". A client
    // that does not rename it gets 403.
    if (request.query("signature") != signature)
        return plain(403, "signature missing");
    HttpResponse moved = plain(302, "moved");
    // Location is a relative path on the same server.
    moved.headers.append({"Location", "/media?id=" + id.toUtf8().toPercentEncoding()});
    return moved;
}

HttpResponse StandinService::media(const HttpRequest &request) const {
    const QString path = videoFile(idOf(request, "id"));
    if (path.isEmpty())
        return plain(404, "no such video");
    HttpResponse response;
    response.file = path;
    // Only the ".html" suffix is served as text/html; every other file is served as video/mp4.
    response.headers = {{"Content-Type", path.endsWith(QLatin1String(".html"))
                                             ? QByteArrayLiteral("text/html; charset=utf-8")
                                             : QByteArrayLiteral("video/mp4")}};
    return response;
}
