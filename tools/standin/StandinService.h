#pragma once

#include "HttpServer.h"

#include <QDir>
#include <QFileInfoList>
#include <QString>

// Plays the video service for the files of one folder, so that the Download tab can be tried
// without the internet. A file "NAME.mp4" is the video with the id and the title NAME; a file
// "NAME.html" is a video the service no longer delivers: its stream answers with that page.
//   /get_video_info?video_id=NAME   the information page, offering formats 22 and 37, its
//                                   title percent-encoded as UTF-8 like the service's
//   /videoplayback?id=NAME&itag=NN  a stream; it answers with one redirect, as media servers
//                                   do, and wants the page's signature back
//   /media?id=NAME                  the file itself
class StandinService {
public:
    static constexpr const char *signature = "standin";

    StandinService(HttpServer &server, const QString &folder);

    // The ids of the videos the folder holds now, sorted.
    QStringList videoIds() const;

private:
    HttpResponse infoPage(const HttpRequest &request) const;
    HttpResponse stream(const HttpRequest &request) const;
    HttpResponse media(const HttpRequest &request) const;
    // The path of the video, empty when the folder has none of that id. Only names listed in
    // the folder match, so an id can never reach outside it.
    QString videoFile(const QString &id) const;
    QFileInfoList videoFiles() const;
    QByteArray streamAddress(const QString &id, int format) const;

    HttpServer &server;
    QDir folder;
};
