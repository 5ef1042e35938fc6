#include "ExtractorInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString text(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toString();
}

qint64 whole(const QJsonValue &value, qint64 absent) {
    return value.isDouble() ? value.toInteger(qint64(value.toDouble())) : absent;
}

// A header name is a token: letters, digits and a few marks, nothing that ends or splits
// a header line.
bool isToken(const QByteArray &name) {
    static const QByteArray marks = "!#$%&'*+-.^_`|~";
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               marks.contains(c);
    });
}

// A value holds no control character but the tab: a line break would start a header of
// its own.
bool isFieldValue(const QByteArray &value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

// The headers to send, and the names of those left out because they would not stay one
// header each.
void readHeaders(const QJsonObject &object, ExtractorFormat &format) {
    const QJsonObject given = object.value(QLatin1String("http_headers")).toObject();
    for (auto it = given.begin(); it != given.end(); ++it) {
        const QByteArray name = it.key().toUtf8(), value = it.value().toString().toUtf8();
        if (isToken(name) && isFieldValue(value))
            format.headers.append({name, value});
        else
            format.droppedHeaders.append(name);
    }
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
    readHeaders(object, format);
    return format;
}

// Best first: the extractor names its pick in "thumbnail" and lists the rest worst first.
// Only the best few are kept, however long the list: a cover needs one, and the service
// lists each size in its formats side by side, so a few reach a JPEG.
QList<QUrl> thumbnailsOf(const QJsonObject &object) {
    QList<QUrl> urls;
    const auto add = [&urls](const QString &address) {
        const QUrl url(address);
        if (url.isValid() && !address.isEmpty() && !urls.contains(url))
            urls.append(url);
    };
    add(text(object, "thumbnail"));
    const QJsonArray listed = object.value(QLatin1String("thumbnails")).toArray();
    for (qsizetype i = listed.size() - 1; i >= 0 && urls.size() < ExtractorInfo::maxThumbnails; --i)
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
    const QJsonValue duration = video.value(QLatin1String("duration"));
    if (duration.isDouble() && duration.toDouble() > 0)
        info.duration = duration.toDouble();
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
