#pragma once

#include "MusicTags.h"
#include "download/HttpHeaders.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// One stream the extractor offers, as its information lists it.
struct ExtractorFormat {
    QString id;
    QUrl url;
    QString ext;
    QString protocol; // "http", "https", "m3u8_native", "http_dash_segments", ...
    // "none" when the stream has no such track; empty when the extractor does not know.
    QString acodec;
    QString vcodec;
    int height = 0;
    double abr = 0; // kbit/s; 0 when not given
    double tbr = 0;
    qint64 fileSize = -1; // -1 when not given
    qint64 chunkSize = 0; // downloader_options.http_chunk_size; 0 when not given
    HttpHeaders headers;  // to be sent with the request
    // Names of given headers that are not sent: a name that is no token, or a value with a
    // control character (a line break would smuggle in headers of its own).
    QList<QByteArray> droppedHeaders;

    bool hasAudio() const { return acodec != QLatin1String("none"); }
    bool hasVideo() const { return vcodec != QLatin1String("none"); }
};

// What the extractor's information (its --dump-single-json answer) says about one video.
struct ExtractorInfo {
    QString title;
    QString artist;
    QString track;
    QString album;
    int releaseYear = 0;  // 0 when not given
    double duration = -1; // seconds; -1 when not given
    static constexpr qsizetype maxThumbnails = 8;

    QList<QUrl> thumbnails; // best first, at most maxThumbnails
    QUrl webpageUrl;
    // From "formats", or the one stream named at the top level when there is no list
    // (the generic reader on a page with a single media file).
    QList<ExtractorFormat> formats;

    // Empty when json is not an information object.
    static std::optional<ExtractorInfo> fromJson(const QByteArray &json);

    // The items the extractor names: artist and track when it gives both (else none, so
    // that the title rule applies), album and year when it gives them.
    MusicTags tags() const;
};
