#pragma once

#include "ExtractorInfo.h"

#include <QString>
#include <QUrl>

// The stream to fetch out of the formats an extractor offers. Only streams fetched with
// one plain HTTP(S) request are taken, and only MP4 with AAC, which the program turns
// into a music file without re-encoding.
class FormatChoice {
public:
    enum class Purpose { Video, Music };

    struct Chosen {
        bool found = false;
        QString formatId;
        QUrl url;
        QString ext;
        HttpHeaders headers;
        QList<QByteArray> droppedHeaders; // as the format names them
        qint64 fileSize = -1;             // -1 when not given
        qint64 chunkSize = 0;             // fetch in Range pieces of this size; 0: in one request
        // The service's DASH audio: a fragmented MP4 with only the AAC track.
        bool audioOnly = false;
        // When nothing is usable: which formats were offered ("offered: 251 webm opus, ...").
        QString reason;
    };

    // Music: the audio-only AAC stream with the highest bit rate, else as for Video. Video:
    // the progressive MP4 (audio and video) of the greatest height, then bit rate. On a tie
    // the later one wins, as extractors list their formats from worst to best.
    static Chosen choose(const QList<ExtractorFormat> &formats, Purpose purpose);

    // One short line naming each format: id, ext, what it holds, and a protocol that is
    // not plain HTTP(S).
    static QString offered(const QList<ExtractorFormat> &formats);
};
