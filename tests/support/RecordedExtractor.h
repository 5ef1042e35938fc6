#ifndef CLIPWREN_RECORDEDEXTRACTOR_H
#define CLIPWREN_RECORDEDEXTRACTOR_H

#include <QByteArray>
#include <QString>

// The real extractor (Debian's yt-dlp) as the tests run it: its cache in the test's folder, no
// proxy between it and loopback, and recorded information handed to it with --load-info-json
// by a wrapper that CLIPWREN_EXTRACTOR names, so that nothing leaves the machine.
class RecordedExtractor {
public:
    // The installed yt-dlp, empty when there is none; its environment is set for folder.
    static QString find(const QString &folder);
    // Writes info and the wrapper that hands it to extractor into folder and names the
    // wrapper in CLIPWREN_EXTRACTOR. The wrapper's path; empty when it cannot be written.
    static QString use(const QString &extractor, const QString &folder, const QByteArray &info);
    // The recorded information of a service video, its streams and thumbnails on server
    // (a "http://127.0.0.1:PORT" address).
    static QByteArray serviceInfo(const QByteArray &server);
};

#endif
