// How long the window's thread is held while the window works: a timer asks to run every
// 10 ms and the largest lateness is reported, with the wall time.
//
//   windowlag FILE.mp4      the MP4 tab converts FILE
//   windowlag --link URL    the Download tab takes URL until its entry ends (name the
//                           extractor with CLIPWREN_EXTRACTOR)

#include "DownloadInfoBox.h"
#include "Tolvik.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Clicks button, then reports the largest lateness of a 10 ms timer until done() holds.
int measure(QApplication &app, QPushButton *button, const std::function<bool()> &done,
            const std::function<QString()> &outcome) {
    const int periodMs = 10;
    QElapsedTimer sinceTick;
    QElapsedTimer wall;
    qint64 worstMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worstMs = std::max(worstMs, sinceTick.restart() - periodMs);
        if (done()) {
            std::printf("done in %.2f s: %s\nlargest timer delay on the window's thread: "
                        "%lld ms\n",
                        wall.elapsed() / 1000.0, qPrintable(outcome()),
                        static_cast<long long>(worstMs));
            app.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        wall.start();
        button->click();
        sinceTick.start();
        ticker.start(periodMs);
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool link = argc == 3 && qstrcmp(argv[1], "--link") == 0;
    if (argc != 2 && !link) {
        std::fprintf(stderr, "usage: windowlag FILE.mp4 | windowlag --link URL\n");
        return 2;
    }
    Tolvik window;
    window.show();
    if (link) {
        window.findChild<QLineEdit *>(QStringLiteral("leVideoLink"))
            ->setText(QString::fromLocal8Bit(argv[2]));
        auto entry = [&window] { return window.findChild<DownloadInfoBox *>(); };
        return measure(
            app, window.findChild<QPushButton *>(QStringLiteral("pbGet")),
            [entry] { return entry() && entry()->isFinished(); },
            [entry] { return entry()->findChild<QLabel *>(QStringLiteral("titlelabel"))->text(); });
    }
    window.openConverterFile(QString::fromLocal8Bit(argv[1]));
    auto *convert = window.findChild<QPushButton *>(QStringLiteral("pbConvertMP4Converter"));
    auto *message = window.findChild<QLabel *>(QStringLiteral("lbInfoMP4Converter"));
    if (!convert || !message || !convert->isEnabled()) {
        std::fprintf(stderr, "the MP4 tab did not take %s\n", argv[1]);
        return 1;
    }
    return measure(
        app, convert, [convert] { return convert->isEnabled(); },
        [message] { return message->text(); });
}
