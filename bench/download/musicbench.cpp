// One Music job from link to music file, as the Download tab runs it: the extractor named by
// CLIPWREN_EXTRACTOR resolves the link, the audio stream is fetched and converted, the cover
// embedded. Prints the end, the wall time and when the link was resolved. Exit status 0 when the
// job is done.
#include "DownloadJob.h"
#include "Downloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: musicbench OUTDIR LINK\n";
        return 2;
    }
    Downloader downloader;
    DownloadJob::Request request;
    request.link = args[1];
    request.outputDir = args[0] + '/';
    DownloadJob job(downloader, request, nullptr);
    bool done = false;
    QElapsedTimer clock;
    qint64 resolvedMs = -1; // when the stream's download began: the extractor's share
    QObject::connect(&job, &DownloadJob::stageBegun, &app, [&](JobState state) {
        if (state == JobState::Downloading)
            resolvedMs = clock.elapsed();
    });
    QObject::connect(&job, &DownloadJob::ended, &app, [&](JobState state, const QString &reason) {
        done = state == JobState::Done;
        QTextStream(stdout) << (done ? "done" : "failed") << " " << job.name() << " " << reason
                            << "\n";
        app.quit();
    });
    clock.start();
    job.start();
    app.exec();
    QTextStream(stdout) << "seconds " << clock.elapsed() / 1000.0 << " resolved after "
                        << resolvedMs / 1000.0 << "\n";
    return done ? 0 : 1;
}
