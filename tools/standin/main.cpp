// clipwren-standin PORT FOLDER: a stand-in video service on 127.0.0.1 for the MP4 files of
// FOLDER (and its HTML pages, videos no longer delivered), so that the Download tab can be
// tried without the internet. Port 0 takes a free port. The address it listens on is printed
// first, then a link for every video.

#include "HttpServer.h"
#include "StandinService.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();

    bool portOk = false;
    const uint port = args.value(1).toUInt(&portOk);
    if (args.size() != 3 || !portOk || port > 65535 || !QDir(args[2]).exists()) {
        err << "usage: clipwren-standin PORT FOLDER\n"
            << "  serves the MP4 files of FOLDER as videos on http://127.0.0.1:PORT\n";
        return 2;
    }

    HttpServer server;
    const StandinService service(server, args[2]);
    if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
        err << "clipwren-standin: cannot listen on port " << port << ": " << server.errorString()
            << "\n";
        return 1;
    }
    out << server.url(QString()).toString() << Qt::endl;
    const QStringList ids = service.videoIds();
    if (ids.isEmpty())
        out << "No videos in " << QDir(args[2]).absolutePath() << " yet" << Qt::endl;
    for (const QString &id : ids)
        out << "https://www.youtube.com/watch?v=" << id << Qt::endl;
    return app.exec();
}
