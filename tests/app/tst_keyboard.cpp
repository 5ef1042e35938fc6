/*
 * Drives the main window with simulated key presses and checks four things: where focus lands,
 * what the folder button paints when focused, what Enter in the link field sends, and what the
 * cut-time fields accept. init creates a working folder for each test, and each test builds its
 * own window through makeWindow. cleanup destroys the window before that folder. Widgets are
 * looked up by object name through child, and focusName turns the focused widget into a label, so
 * each expected focus order can be written as a plain string list and compared in one step.
 */
#include "CutTime.h"
#include "OffscreenMain.h"
#include "TestHttpServer.h"
#include "Tolvik.h"
#include "WorkingFolder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

// The window as a keyboard user meets it: the Tab key, Enter in the link field, the
// folder button's focus mark, and the cut fields.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabOrder_data();
    void tabOrder();
    void folderButtonShowsFocus();
    void enterInLinkFieldRequests_data();
    void enterInLinkFieldRequests();
    void threeDigitMilliseconds_data();
    void threeDigitMilliseconds();

private:
    void makeWindow();
    // Fails with qFatal instead of QVERIFY because QVERIFY returns with no value, which a function
    // returning a pointer cannot do; a missing name therefore ends the whole run.
    template <class Widget> Widget *child(const QString &name);
    QToolButton *folderButton();
    // The focused widget by object name, or by its role.
    QString focusName();

    std::unique_ptr<WorkingFolder> folder;
    std::unique_ptr<Tolvik> window;
};

void KeyboardTest::init() {
    folder = std::make_unique<WorkingFolder>();
}

// The window is destroyed first, while the working folder it was created in still exists.
void KeyboardTest::cleanup() {
    window.reset();
    folder.reset();
}

void KeyboardTest::makeWindow() {
    window = std::make_unique<Tolvik>();
    window->show();
    window->activateWindow();
    // Key presses go to the active window, so every test waits here until the window really has
    // become active.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

template <class Widget> Widget *KeyboardTest::child(const QString &name) {
    auto *widget = window->findChild<Widget *>(name);
    if (!widget)
        qFatal("no %s named %s", Widget::staticMetaObject.className(), qPrintable(name));
    return widget;
}

QToolButton *KeyboardTest::folderButton() {
    // The empty name matches any name, so this is the first direct QToolButton child of the widget
    // named "tab".
    return child<QWidget>("tab")->findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QString KeyboardTest::focusName() {
    QWidget *focused = QApplication::focusWidget();
    // Reporting a placeholder instead of dereferencing null lets lost focus show up as a wrong
    // entry in the compared list.
    if (!focused)
        return QStringLiteral("<none>");
    if (focused == folderButton())
        return QStringLiteral("folder button");
    // The tab bar is matched by type because it is reached through the tab widget, not by an
    // object name.
    if (qobject_cast<QTabBar *>(focused))
        return QStringLiteral("tab bar");
    // The two exclusive choices are one stop; the arrow keys move between them.
    if (focused->objectName() == "rbVideo" || focused->objectName() == "rbAudio")
        return QStringLiteral("Video or Music");
    return focused->objectName();
}

void KeyboardTest::tabOrder_data() {
    // Columns: the page index, a checkbox to tick (empty for none), a file to create and open
    // (empty for none), and the focus label expected after each Tab press.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("cutBox");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("order");

    const QStringList downloadTop = {"leVideoLink", "Video or Music", "leOutputDir",
                                     "folder button", "cbCut2"};
    const QStringList downloadCut = {"ptStartMin_2", "ptStartSec_2", "ptStartMs_2",
                                     "ptStopMin_2",  "ptStopSec_2",  "ptStopMs_2"};
    const QStringList downloadBottom = {"cbKeep", "pbGet", "pushButton"};
    // Disabled fields are passed over.
    QTest::newRow("Download") << 0 << QString() << QString()
                              << downloadTop + downloadBottom + QStringList{"tab bar"};
    // Ticking the cut box enables the six time fields, which then come between the checkbox and
    // the bottom row.
    QTest::newRow("Download with cut")
        << 0 << "cbCut2" << QString()
        << downloadTop + downloadCut + downloadBottom + QStringList{"tab bar"};
    // On the converter pages a file is created and opened first, so their controls are enabled and
    // take part in the order.
    QTest::newRow("MP4 with cut") << 1 << "cbCutMP4Converter"
                                  << "song.mp4"
                                  << QStringList{"pBOpenMP4File",
                                                 "leInputFileMP4Converter",
                                                 "cbCutMP4Converter",
                                                 "ptStartMin_3",
                                                 "ptStartSec_3",
                                                 "ptStartMs_3",
                                                 "ptStopMin_3",
                                                 "ptStopSec_3",
                                                 "ptStopMs_3",
                                                 "pbConvertMP4Converter",
                                                 "tab bar"};
    QTest::newRow("FLV with cut") << 2 << "cbCut"
                                  << "clip.flv"
                                  << QStringList{"pBOpenFile",   "leFile",       "leSoundformat",
                                                 "leSampleSize", "leSampleRate", "cbCut",
                                                 "ptStartMin",   "ptStartSec",   "ptStartMs",
                                                 "ptStopMin",    "ptStopSec",    "ptStopMs",
                                                 "pbConvert",    "tab bar"};
    // The Info page has a single stop before focus wraps back to the tab bar.
    QTest::newRow("Info") << 3 << QString() << QString()
                          << QStringList{"pbPreferences", "tab bar"};
}

// From the tab bar, Tab walks the page top to bottom, left to right, and back to the tab
// bar; Shift+Tab walks the same way back.
void KeyboardTest::tabOrder() {
    QFETCH(int, page);
    QFETCH(QString, cutBox);
    QFETCH(QString, file);
    QFETCH(QStringList, order);
    makeWindow();
    if (!file.isEmpty()) {
        // Only a file that is there is ready to convert.
        QFile chosen(QDir::current().filePath(file));
        QVERIFY(chosen.open(QIODevice::WriteOnly));
        chosen.close();
        // The file is created empty in the current folder only so that it exists when the window
        // opens it.
        window->openConverterFile(chosen.fileName());
    }
    auto *tabs = child<QTabWidget>("tabWidget");
    tabs->setCurrentIndex(page);
    if (!cutBox.isEmpty())
        child<QCheckBox>(cutBox)->click();
    // TabFocusReason makes the start look as if the tab bar had been reached with the Tab key.
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
    QCOMPARE(focusName(), QStringLiteral("tab bar"));

    QStringList forward;
    for (qsizetype i = 0; i < order.size(); ++i) {
        // The key is sent to whatever holds focus now, since focus moves with every press; the
        // last expected entry is the tab bar, so wrapping round is checked too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focusName();
    }
    QCOMPARE(forward, order);

    QStringList backward;
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Shift+Tab from the tab bar visits the stops in reverse, and prepend restores forward
        // order. For Info, the presses reach pbPreferences and then the tab bar, giving {tab bar,
        // pbPreferences}, which equals {"tab bar"} plus order without its last entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(focusName());
    }
    QCOMPARE(backward, QStringList{"tab bar"} + order.mid(0, order.size() - 1));
    // Tabbing must move within the page and never switch to another tab.
    QCOMPARE(tabs->currentIndex(), page);
}

// Reached with the Tab key, the folder button draws a frame in the highlight colour.
void KeyboardTest::folderButtonShowsFocus() {
    makeWindow();
    QToolButton *button = folderButton();
    // Grabbed before the button has focus, for comparison with the focused look.
    const QImage plain = button->grab().toImage();
    child<QWidget>("leOutputDir")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
    const QImage marked = button->grab().toImage();
    QVERIFY(marked != plain);

    const QColor highlight = button->palette().color(QPalette::Highlight);
    // Midpoints of the left, right, top and bottom edges, where a frame drawn round the button
    // must show.
    const QPoint edges[] = {{0, button->height() / 2},
                            {button->width() - 1, button->height() / 2},
                            {button->width() / 2, 0},
                            {button->width() / 2, button->height() - 1}};
    for (const QPoint &edge : edges) {
        // Pixel positions are scaled by the device pixel ratio because grab returns an image in
        // device pixels.
        QCOMPARE(QColor(marked.pixel(edge * marked.devicePixelRatio())), highlight);
        QVERIFY(QColor(plain.pixel(edge * plain.devicePixelRatio())) != highlight);
    }
    // A mouse click leaves the focus, and so the frame, where it was.
    QCOMPARE(button->focusPolicy(), Qt::TabFocus);
}

void KeyboardTest::enterInLinkFieldRequests_data() {
    // The key is stored as an int and cast back to Qt::Key when pressed.
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

// Enter in the link field does what the download button does: the information request
// goes out and the field is emptied for the next link.
void KeyboardTest::enterInLinkFieldRequests() {
    QFETCH(int, key);
    TestHttpServer server;
    QVERIFY(server.isListening());
    // Points the info endpoint at the local test server, so the window's request can be counted
    // and inspected.
    qputenv("CLIPWREN_INFO_ENDPOINT", server.url(QString()).toEncoded());
    makeWindow();
    auto *link = child<QLineEdit>("leVideoLink");
    link->setFocus();
    QTest::keyClicks(link, QStringLiteral("https://www.youtube.com/watch?v=Enter4Video"));
    // Typing the link alone sends nothing; only the Enter key may trigger the request.
    QCOMPARE(server.hits("/get_video_info"), 0);

    QTest::keyClick(link, Qt::Key(key));
    QCOMPARE(link->text(), QString());
    // The field is emptied at once, but the request arrives asynchronously, so the test waits up
    // to 10000 ms for it.
    QVERIFY(QTest::qWaitFor([&] { return server.hits("/get_video_info") == 1; }, 10000));
    // The video_id sent is the value of the link's v parameter.
    QCOMPARE(server.requests().last().query("video_id"), QByteArray("Enter4Video"));
    qunsetenv("CLIPWREN_INFO_ENDPOINT");
}

void KeyboardTest::threeDigitMilliseconds_data() {
    // The suffix picks each page's copy of the six fields, for example ptStartMs_2 on Download and
    // plain ptStartMs on FLV.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("cutBox");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("Download") << 0 << "cbCut2"
                              << "_2";
    QTest::newRow("MP4") << 1 << "cbCutMP4Converter"
                         << "_3";
    QTest::newRow("FLV") << 2 << "cbCut"
                         << "";
}

// Typed as a user types them: three digits of milliseconds stay, a fourth is refused, and
// 12.5 s is read as 1250 hundredths.
void KeyboardTest::threeDigitMilliseconds() {
    QFETCH(int, page);
    QFETCH(QString, cutBox);
    QFETCH(QString, suffix);
    makeWindow();
    child<QTabWidget>("tabWidget")->setCurrentIndex(page);
    child<QCheckBox>(cutBox)->click();

    const struct {
        const char *field;
        const char *typed;
        const char *kept;
    } rows[] = {{"ptStartMin", "0", "0"},    {"ptStartSec", "12", "12"},
                {"ptStartMs", "500", "500"}, {"ptStopMin", "123", "12"},
                {"ptStopSec", "345", "34"},  {"ptStopMs", "9999", "999"}};
    QList<QLineEdit *> fields;
    for (const auto &row : rows) {
        auto *field = child<QLineEdit>(QString::fromLatin1(row.field) + suffix);
        QVERIFY2(field->isEnabled(), row.field);
        // Selecting all first makes the typed text replace whatever the field held.
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(row.typed));
        QCOMPARE(field->text(), QString::fromLatin1(row.kept));
        fields << field;
    }
    // read returns hundredths of a second: 0 min, 12 s and 500 ms give 12 × 100 + 50 = 1250.
    QCOMPARE(CutTime::read(fields[0], fields[1], fields[2]), std::optional<int>(1250));
    // For 12 min, 34 s and 999 ms the result is 12 × 6000 + 34 × 100 + 99 = 75499, so milliseconds
    // are cut down to whole hundredths.
    QCOMPARE(CutTime::read(fields[3], fields[4], fields[5]),
             std::optional<int>(12 * 6000 + 34 * 100 + 99));
}

CLIPWREN_OFFSCREEN_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
