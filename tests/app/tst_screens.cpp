#include "Tolvik.h"
#include "WorkingFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

// The window on a small screen (the screen and scale come from the test's environment):
// it opens within the screen, scrolling only up and down, and every control of every tab can be reached with the Tab
// key and is then in view.
class ScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithinScreen_data();
    void opensWithinScreen();
    void everyControlInView_data();
    void everyControlInView();

private:
    void makeWindow();
    void addTabRows();
    // True when all of widget is inside the visible part of the window's scrolling area.
    bool inView(QWidget *widget);

    std::unique_ptr<WorkingFolder> folder;
    std::unique_ptr<Tolvik> window;
};

void ScreensTest::init() {
    folder = std::make_unique<WorkingFolder>();
}

void ScreensTest::cleanup() {
    window.reset();
    folder.reset();
}

void ScreensTest::makeWindow() {
    window = std::make_unique<Tolvik>();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void ScreensTest::addTabRows() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("cutBox");
    QTest::newRow("Download") << 0 << "cbCut2";
    QTest::newRow("MP4") << 1 << "cbCutMP4Converter";
    QTest::newRow("FLV") << 2 << "cbCut";
    QTest::newRow("Info") << 3 << QString();
}

bool ScreensTest::inView(QWidget *widget) {
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("windowScroll"));
    const QRect seen = scroll->viewport()->rect();
    const QRect where(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return seen.contains(where);
}

void ScreensTest::opensWithinScreen_data() {
    addTabRows();
}

void ScreensTest::opensWithinScreen() {
    QFETCH(int, page);
    makeWindow();
    window->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(page);
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY2(window->width() <= screen.width() && window->height() < screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(window->width())
                            .arg(window->height())
                            .arg(screen.width())
                            .arg(screen.height())));
    // Only the height is short: the page scrolls up and down, never sideways.
    QApplication::processEvents();
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("windowScroll"));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
}

void ScreensTest::everyControlInView_data() {
    addTabRows();
}

void ScreensTest::everyControlInView() {
    QFETCH(int, page);
    QFETCH(QString, cutBox);
    makeWindow();
    if (page > 0) {
        // A converter tab's controls are enabled once a readable file is chosen.
        QFile chosen(QDir::current().filePath(page == 1 ? "song.mp4" : "clip.flv"));
        QVERIFY(chosen.open(QIODevice::WriteOnly));
        chosen.close();
        window->openConverterFile(chosen.fileName());
    }
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(page);
    if (!cutBox.isEmpty())
        window->findChild<QCheckBox *>(cutBox)->click();
    // The scroll bars follow the new size from the event loop.
    QApplication::processEvents();
    tabs->tabBar()->setFocus(Qt::TabFocusReason);

    // Round the page and back to the tab bar, checking each stop.
    int stops = 0;
    for (;;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (qobject_cast<QTabBar *>(focused))
            break;
        QVERIFY2(inView(focused), qPrintable(focused->objectName()));
        QVERIFY(++stops < 40);
    }
    // The last control of the download page, below the list, is among them.
    if (page == 0)
        QVERIFY(stops > 6);
}

// The screen named by CLIPWREN_TEST_SCREEN ("WIDTHxHEIGHT") on the offscreen platform; the
// scale comes from QT_SCALE_FACTOR.
int main(int argc, char *argv[]) {
    const QByteArray screen = qgetenv("CLIPWREN_TEST_SCREEN");
    const QList<QByteArray> size = screen.split('x');
    if (size.size() != 2)
        qFatal("CLIPWREN_TEST_SCREEN must be WIDTHxHEIGHT");
    QTemporaryFile config;
    if (!config.open())
        qFatal("no temporary file");
    config.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" + size[0] +
                 R"(, "height": )" + size[1] +
                 R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    QApplication app(argc, argv);
    ScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
