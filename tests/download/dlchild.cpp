// Downloads one URL into one file through a Downloader, prints the reason of a failure and
// exits with 0 when the file was saved: a process for the tests to kill in the middle of a
// download, or to run as another user.
#include "Downloader.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    Downloader down;
    Transfer *transfer = down.startDownload(QUrl(args[1]), args[2]);
    QObject::connect(transfer, &Transfer::finished, &app, [&](const TransferResult &result) {
        QTextStream(stdout) << result.reason;
        app.exit(result.status == TransferResult::Status::Saved ? 0 : 1);
    });
    return app.exec();
}
