// Downloads each URL given into a file of the output folder, all at once, through one
// Downloader; prints the outcome and the wall time. Exit status 0 when all succeeded.
#include "Downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.size() > 11) {
        QTextStream(stderr) << "usage: dlbench OUTDIR URL [URL ...]  (at most ten URLs)\n";
        return 2;
    }
    const QDir out(args[0]);

    Downloader down;
    int pending = int(args.size()) - 1;
    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i < args.size(); ++i) {
        Transfer *transfer =
            down.startDownload(QUrl(args[i]), out.filePath("dl-" + QString::number(i)));
        if (!transfer) {
            QTextStream(stderr) << "cannot start " << args[i] << "\n";
            return 1;
        }
        QObject::connect(transfer, &Transfer::finished, &app, [&](const TransferResult &result) {
            failed += result.status == TransferResult::Status::Saved ? 0 : 1;
            if (--pending == 0)
                app.quit();
        });
    }
    app.exec();
    QTextStream(stdout) << "downloads " << args.size() - 1 << " failed " << failed << " seconds "
                        << clock.elapsed() / 1000.0 << "\n";
    return failed == 0 ? 0 : 1;
}
