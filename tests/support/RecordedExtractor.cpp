/*
 * Sets up the installed yt-dlp to read recorded information from a file instead of the network.
 * find points its cache into the test's folder, drops the proxy variables so loopback requests go
 * direct, and locates the executable. use writes the information and a shell wrapper that adds
 * --load-info-json, then names the wrapper in CLIPWREN_EXTRACTOR. serviceInfo reads the recorded
 * file with each @SERVER@ replaced by the local server's address.
 */
#include "RecordedExtractor.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString RecordedExtractor::find(const QString &folder) {
    qputenv("XDG_CACHE_HOME", QDir(folder).filePath("cache").toLocal8Bit());
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    return QStandardPaths::findExecutable("yt-dlp");
}

QString RecordedExtractor::use(const QString &extractor, const QString &folder,
                               const QByteArray &info) {
    QFile recorded(QDir(folder).filePath("recorded-info.json"));
    // A short write counts as a failure, so no wrapper is made around a truncated file.
    if (!recorded.open(QIODevice::WriteOnly) || recorded.write(info) != info.size())
        return QString();
    recorded.close();
    QFile wrapper(QDir(folder).filePath("extractor-with-recorded-info"));
    if (!wrapper.open(QIODevice::WriteOnly))
        return QString();
    wrapper.write("#!/bin/sh\nexec '" + extractor.toUtf8() + "' --load-info-json '" +
                  recorded.fileName().toUtf8() + "' \"$@\"\n");
    wrapper.close();
    if (!wrapper.setPermissions(wrapper.permissions() | QFile::ExeOwner))
        return QString();
    qputenv("CLIPWREN_EXTRACTOR", wrapper.fileName().toLocal8Bit());
    return wrapper.fileName();
}

QByteArray RecordedExtractor::serviceInfo(const QByteArray &server) {
    QFile recorded(QStringLiteral(CLIPWREN_RECORDED_INFO));
    return recorded.open(QIODevice::ReadOnly) ? recorded.readAll().replace("@SERVER@", server)
                                              : QByteArray();
}
