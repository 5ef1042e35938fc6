// How long the window's thread is held while the MP4 tab converts a file: a timer asks to
// run every 10 ms and the largest lateness is reported, with the conversion's wall time.
//
//   windowlag FILE.mp4

#include "Tolvik.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: windowlag FILE.mp4\n");
        return 2;
    }
    Tolvik window;
    window.show();
    window.openConverterFile(QString::fromLocal8Bit(argv[1]));
    auto *convert = window.findChild<QPushButton *>(QStringLiteral("pbConvertMP4Converter"));
    auto *message = window.findChild<QLabel *>(QStringLiteral("lbInfoMP4Converter"));
    if (!convert || !message || !convert->isEnabled()) {
        std::fprintf(stderr, "the MP4 tab did not take %s\n", argv[1]);
        return 1;
    }

    const int periodMs = 10;
    QElapsedTimer sinceTick;
    QElapsedTimer wall;
    qint64 worstMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worstMs = std::max(worstMs, sinceTick.restart() - periodMs);
        if (convert->isEnabled()) {
            std::printf("converted in %.2f s: %s\nlargest timer delay on the window's thread: "
                        "%lld ms\n",
                        wall.elapsed() / 1000.0, qPrintable(message->text()),
                        static_cast<long long>(worstMs));
            app.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        wall.start();
        convert->click();
        sinceTick.start();
        ticker.start(periodMs);
    });
    return app.exec();
}
