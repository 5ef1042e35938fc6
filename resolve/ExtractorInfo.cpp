#include "ExtractorInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString text(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toString();
}

qint64 whole(const QJsonValue &value, qint64 absent) {
    return value.isDouble() ? value.toInteger(qint64(value.toDouble())) : absent;
}

HttpHeaders headersOf(const QJsonObject &object) {
    HttpHeaders headers;
    const QJsonObject given = object.value(QLatin1String("http_headers")).toObject();
    for (auto it = given.begin(); it != given.end(); ++it)
        headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    return headers;
}

// The protocol a stream is fetched with; the scheme of its address when not given.
QString protocolOf(const QJsonObject &object, const QUrl &url) {
    const QString given = text(object, "protocol");
    return given.isEmpty() ? url.scheme().toLower() : given;
}

ExtractorFormat formatOf(const QJsonObject &object) {
    ExtractorFormat format;
    format.id = object.value(QLatin1String("format_id")).toVariant().toString();
    format.url = QUrl(text(object, "url"));
    format.ext = text(object, "ext");
    format.protocol = protocolOf(object, format.url);
    format.acodec = text(object, "acodec");
    format.vcodec = text(object, "vcodec");
    format.height = int(whole(object.value(QLatin1String("height")), 0));
    format.abr = object.value(QLatin1String("abr")).toDouble();
    format.tbr = object.value(QLatin1String("tbr")).toDouble();
    format.fileSize = whole(object.value(QLatin1String("filesize")), -1);
    format.chunkSize = whole(object.value(QLatin1String("downloader_options"))
                                 .toObject()
                                 .value(QLatin1String("http_chunk_size")),
                             0);
    format.headers = headersOf(object);
    return format;
}

// Best first: the extractor names its pick in "thumbnail" and lists the rest worst first.
QList<QUrl> thumbnailsOf(const QJsonObject &object) {
    QList<QUrl> urls;
    const auto add = [&urls](const QString &address) {
        const QUrl url(address);
        if (url.isValid() && !address.isEmpty() && !urls.contains(url))
            urls.append(url);
    };
    add(text(object, "thumbnail"));
    const QJsonArray listed = object.value(QLatin1String("thumbnails")).toArray();
    for (qsizetype i = listed.size() - 1; i >= 0; --i)
        add(listed[i].toObject().value(QLatin1String("url")).toString());
    return urls;
}

// A playlist answer (a link that names only a playlist) stands for its first video.
QJsonObject videoOf(const QJsonObject &object) {
    if (text(object, "_type") != QLatin1String("playlist"))
        return object;
    for (const QJsonValue &entry : object.value(QLatin1String("entries")).toArray())
        if (entry.isObject())
            return entry.toObject();
    return object;
}

} // namespace

std::optional<ExtractorInfo> ExtractorInfo::fromJson(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject video = videoOf(document.object());

    ExtractorInfo info;
    info.title = text(video, "title");
    info.artist = text(video, "artist");
    info.track = text(video, "track");
    info.album = text(video, "album");
    info.releaseYear = int(whole(video.value(QLatin1String("release_year")), 0));
    info.thumbnails = thumbnailsOf(video);
    info.webpageUrl = QUrl(text(video, "webpage_url"));

    const QJsonValue formats = video.value(QLatin1String("formats"));
    if (formats.isArray()) {
        for (const QJsonValue &format : formats.toArray())
            info.formats.append(formatOf(format.toObject()));
    } else if (video.contains(QLatin1String("url"))) {
        info.formats.append(formatOf(video));
    }
    return info;
}

MusicTags ExtractorInfo::tags() const {
    MusicTags tags;
    if (!artist.isEmpty() && !track.isEmpty())
        tags = MusicTags::titled(track.toStdString(), artist.toStdString());
    tags.album = album.toStdString();
    if (releaseYear > 0)
        tags.year = std::to_string(releaseYear);
    return tags;
}
