// Downloads each URL given into a file of the output folder, all at once, through one
// Downloader; prints the outcome and the wall time. Exit status 0 when all succeeded.
#include "Downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <memory>
#include <vector>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.size() > 11) {
        QTextStream(stderr) << "usage: dlbench OUTDIR URL [URL ...]  (at most ten URLs)\n";
        return 2;
    }
    const QDir out(args[0]);

    using Finit = void (Downloader::*)(Downloader *, QFile *, bool, bool, bool, int, int, int, int);
    const Finit finits[] = {&Downloader::dlfinit1, &Downloader::dlfinit2, &Downloader::dlfinit3,
                            &Downloader::dlfinit4, &Downloader::dlfinit5, &Downloader::dlfinit6,
                            &Downloader::dlfinit7, &Downloader::dlfinit8, &Downloader::dlfinit9,
                            &Downloader::dlfinit10};
    Downloader down;
    int pending = int(args.size()) - 1;
    int failed = 0;
    for (Finit finit : finits) {
        QObject::connect(
            &down, finit, &app,
            [&](Downloader *d, QFile *, bool, bool, bool, int, int, int cstate, int slot) {
                failed += cstate == 1 ? 0 : 1;
                d->freeslot(slot);
                if (--pending == 0)
                    app.quit();
            });
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QFile>> files;
    for (int i = 1; i < args.size(); ++i) {
        files.push_back(std::make_unique<QFile>(out.filePath("dl-" + QString::number(i))));
        if (!down.startDownload(QUrl(args[i]), files.back().get(), false, false, false, 0, 0, 0)) {
            QTextStream(stderr) << "cannot start " << args[i] << "\n";
            return 1;
        }
    }
    app.exec();
    QTextStream(stdout) << "downloads " << files.size() << " failed " << failed << " seconds "
                        << clock.elapsed() / 1000.0 << "\n";
    return failed == 0 ? 0 : 1;
}
