/*
 * Tests that dropping files, links and text on the main window's widgets switches to the right tab
 * and fills the right fields, and that a dropped file converts. initTestCase builds the shared
 * media once with ffmpeg, init and cleanup give each test function a fresh working folder, and
 * each test builds its own window through makeWindow. A Dragged row becomes mime data in mimeOf,
 * and dropOn sends it as enter, move and drop events to the window's native handle. The
 * data-driven drop test then reads the converter and download fields back through child, looked up
 * by object name.
 */
#include "FfmpegTools.h"
#include "OffscreenMain.h"
#include "Tolvik.h"
#include "WorkingFolder.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace {

// What is dragged: file paths (relative to the media folder) or links as URLs, or text.
struct Dragged {
    // Names are resolved against the temporary media folder by mimeOf, so rows can stay short.
    QStringList files;
    // Kept apart from files so a row can drop a web link as a URL rather than as a local file.
    QStringList urls;
    QString text;
};

} // namespace

// Lets Dragged be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Dragged)

// Drops on the real window, delivered to its native window as the platform delivers them,
// so that Qt picks the widget under the mouse as it does for a user.
class DragDropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void drop_data();
    void drop();
    void droppedFileConverts_data();
    void droppedFileConverts();

private:
    void makeWindow();
    template <class Widget> Widget *child(const QString &name);
    std::unique_ptr<QMimeData> mimeOf(const Dragged &dragged) const;
    // Drags over the middle of the widget and drops there; true when the drop was taken.
    bool dropOn(QWidget *target, const QMimeData &data);

    // Created once for the whole run and filled by initTestCase; every test function reads its
    // files but never writes them.
    QTemporaryDir media;
    std::unique_ptr<WorkingFolder> folder;
    // Built per test function by makeWindow, not in init, so each function can set up files or
    // environment before the window exists.
    std::unique_ptr<Tolvik> window;
};

// Fails the run at once, with ffmpeg's reason, when its tools are absent, since every row needs
// real media.
void DragDropTest::initTestCase() {
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(media.isValid());
    // Both clips take two seconds of a 16x16 black picture at 5 frames a second plus a 440 Hz
    // tone, from ffmpeg's lavfi inputs, so no media has to ship with the tests.
    const QStringList video = {"-f", "lavfi", "-i", "color=c=black:s=16x16:r=5:d=2"};
    const QStringList sine = {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};
    const QList<QStringList> inputs = {
        video + sine + QStringList{"-c:v", "mpeg4", "-c:a", "aac", media.filePath("song.mp4")},
        video + sine +
            QStringList{"-ac", "2", "-c:v", "flv1", "-c:a", "aac", media.filePath("clip.flv")},
    };
    for (const QStringList &args : inputs) {
        const QString error = FfmpegTools::make(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Same content as song.mp4 under an upper-case name and extension, so a row checks that the
    // extension is matched without regard to case.
    QVERIFY(QFile::copy(media.filePath("song.mp4"), media.filePath("LOUD.MP4")));
    // A file that is neither MP4 nor FLV, for the rows where a drop must be refused or skipped.
    QFile notes(media.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a video\n");
}

void DragDropTest::init() {
    folder = std::make_unique<WorkingFolder>();
}

// Releases in the reverse order of creation: the window goes before its working folder.
void DragDropTest::cleanup() {
    window.reset();
    folder.reset();
}

void DragDropTest::makeWindow() {
    window = std::make_unique<Tolvik>();
    window->show();
    // Drops are sent to the native window, so it must really be exposed before a test drags over
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Looks a widget up by object name among all the window's descendants.
template <class Widget> Widget *DragDropTest::child(const QString &name) {
    auto *widget = window->findChild<Widget *>(name);
    if (!widget)
        qFatal("no %s named %s", Widget::staticMetaObject.className(), qPrintable(name));
    return widget;
}

// Turns a Dragged into what a drag carries: local files become file URLs and come first, links
// follow, and text is added only when not empty. For example, {{"song.mp4"}, {link}, link} gives
// two URLs plus the same link as text.
std::unique_ptr<QMimeData> DragDropTest::mimeOf(const Dragged &dragged) const {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &file : dragged.files)
        urls << QUrl::fromLocalFile(media.filePath(file));
    for (const QString &url : dragged.urls)
        urls << QUrl(url);
    // With no files and no links no URL list is set at all, so the data offers text alone.
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!dragged.text.isEmpty())
        data->setText(dragged.text);
    return data;
}

// The target must be a descendant of the window, since mapTo needs an ancestor; the point is the
// target's centre in window coordinates, as the native window expects.
bool DragDropTest::dropOn(QWidget *target, const QMimeData &data) {
    QWindow *native = window->windowHandle();
    const QPoint at = target->mapTo(window.get(), target->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Enter then move mirrors a real drag; whether a widget under the point wants the data is
    // decided by whether the move is accepted.
    QApplication::sendEvent(native, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(native, &move);
    // A refused drag ends with a leave event, as when a user carries the mouse away, and the drop
    // itself is never sent.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(native, &leave);
        return false;
    }
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(native, &drop);
    // What was dropped is copied, never moved away from where it came from.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Each row names the tab shown before the drop, the object name of the widget dropped on, what is
// dragged, whether the drop is taken, the tab shown after it, the file names expected in the MP4
// and FLV tabs and the text expected in the link field.
void DragDropTest::drop_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("onto");
    QTest::addColumn<Dragged>("dragged");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("pageAfter");
    QTest::addColumn<QString>("mp4Input");
    QTest::addColumn<QString>("flvInput");
    QTest::addColumn<QString>("link");

    // An empty string in a file column means that tab keeps its untouched state, and in the link
    // column an empty link field.
    const QString none;
    const QString link = "https://www.youtube.com/watch?v=Dropped1234";
    QTest::newRow("MP4 on the download list")
        << 0 << "scrollAreaDownloads" << Dragged{{"song.mp4"}, {}, {}} << true << 1 << "song.mp4"
        << none << none;
    // The line edit would paste the path as text.
    QTest::newRow("MP4 on the link field")
        << 0 << "leVideoLink" << Dragged{{"LOUD.MP4"}, {}, "LOUD.MP4"} << true << 1 << "LOUD.MP4"
        << none << none;
    // Page 3 is the Info tab; the FLV drop there switches to page 2, the FLV tab, and fills
    // leFile.
    QTest::newRow("FLV on the Info picture") << 3 << "label_2" << Dragged{{"clip.flv"}, {}, {}}
                                             << true << 2 << none << "clip.flv" << none;
    // A file goes by its kind, not by where it lands: an FLV dropped on the MP4 tab's path field
    // still opens in the FLV tab.
    QTest::newRow("FLV on the MP4 path field")
        << 1 << "leInputFileMP4Converter" << Dragged{{"clip.flv"}, {}, {}} << true << 2 << none
        << "clip.flv" << none;
    // notes.txt is skipped and song.mp4 is the first usable file, so the MP4 tab (page 1) takes it
    // and the FLV behind it is ignored.
    QTest::newRow("the first MP4 or FLV of several files")
        << 2 << "lbInfo" << Dragged{{"notes.txt", "song.mp4", "clip.flv"}, {}, {}} << true << 1
        << "song.mp4" << none << none;
    QTest::newRow("other file refused") << 0 << "lbInfoDown" << Dragged{{"notes.txt"}, {}, {}}
                                        << false << 0 << none << none << none;
    // Surrounding spaces and the trailing newline are dropped, so the link field holds the bare
    // link.
    QTest::newRow("link text on the Download tab")
        << 0 << "lbInfoDown" << Dragged{{}, {}, "  " + link + "\n"} << true << 0 << none << none
        << link;
    QTest::newRow("link URL on the download button")
        << 0 << "pbGet" << Dragged{{}, {link}, link} << true << 0 << none << none << link;
    // A link dropped on a cut field still goes to the link field; the final check in drop shows
    // the field kept its "0".
    QTest::newRow("link on a cut field")
        << 0 << "ptStartMs_2" << Dragged{{}, {}, link} << true << 0 << none << none << link;
    // Links are refused away from the Download tab, and the tab stays as it was.
    QTest::newRow("link on the MP4 tab refused")
        << 1 << "lbInfoMP4Converter" << Dragged{{}, {link}, link} << false << 1 << none << none
        << none;
    // Text of more than one line is not taken as a link, even when each line is one.
    QTest::newRow("two lines of text refused")
        << 0 << "lbInfoDown" << Dragged{{}, {}, link + "\n" + link} << false << 0 << none << none
        << none;
}

// Checks every field for every row, so a drop must change only what its row expects and leave the
// rest in their starting states.
void DragDropTest::drop() {
    QFETCH(int, page);
    QFETCH(QString, onto);
    QFETCH(Dragged, dragged);
    QFETCH(bool, taken);
    QFETCH(int, pageAfter);
    QFETCH(QString, mp4Input);
    QFETCH(QString, flvInput);
    QFETCH(QString, link);
    makeWindow();
    auto *tabs = child<QTabWidget>("tabWidget");
    tabs->setCurrentIndex(page);
    // Kept alive until the end of the test, since the events sent by dropOn only point at this
    // data.
    const std::unique_ptr<QMimeData> data = mimeOf(dragged);

    QCOMPARE(dropOn(child<QWidget>(onto), *data), taken);
    QCOMPARE(tabs->currentIndex(), pageAfter);
    QCOMPARE(child<QLineEdit>("leVideoLink")->text(), link);
    // As after choosing the file with the tab's open button.
    const QString mp4Path = mp4Input.isEmpty() ? QString() : media.filePath(mp4Input);
    QCOMPARE(child<QLineEdit>("leInputFileMP4Converter")->text(), mp4Path);
    // The Convert button is enabled exactly when a file is in place.
    QCOMPARE(child<QPushButton>("pbConvertMP4Converter")->isEnabled(), !mp4Input.isEmpty());
    if (!mp4Input.isEmpty())
        QCOMPARE(child<QLabel>("lbInfoMP4Converter")->text(), QStringLiteral("Ready to convert !"));
    // "None selected" is the FLV field's text before any file is chosen.
    const QString flvPath =
        flvInput.isEmpty() ? QStringLiteral("None selected") : media.filePath(flvInput);
    QCOMPARE(child<QLineEdit>("leFile")->text(), flvPath);
    QCOMPARE(child<QPushButton>("pbConvert")->isEnabled(), !flvInput.isEmpty());
    if (!flvInput.isEmpty()) {
        QCOMPARE(child<QLineEdit>("leSoundformat")->text(), QStringLiteral("Stereo AAC"));
        QCOMPARE(child<QLabel>("lbInfo")->text(), QStringLiteral("Ready to convert"));
    }
    // Nothing the drop brought was pasted into a field as text.
    QCOMPARE(child<QLineEdit>("ptStartMs_2")->text(), QStringLiteral("0"));
}

void DragDropTest::droppedFileConverts_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // Each row gives the dropped file, the object name of its tab's Convert button and of the
    // label that reports the result.
    QTest::newRow("MP4") << "song.mp4"
                         << "pbConvertMP4Converter"
                         << "lbInfoMP4Converter";
    QTest::newRow("FLV") << "clip.flv"
                         << "pbConvert"
                         << "lbInfo";
}

// A dropped file is ready to convert: one press of Convert writes its music file.
void DragDropTest::droppedFileConverts() {
    // Works on a copy in its own temporary folder, because the music file is written next to the
    // input and the shared media must stay as initialTestCase made it.
    QFETCH(QString, file);
    QFETCH(QString, button);
    QFETCH(QString, message);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString input = work.filePath(file);
    QVERIFY(QFile::copy(media.filePath(file), input));
    makeWindow();
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(input)});
    // Dropped on the widget named "tab", not on a converter tab; the file's kind alone decides
    // which converter takes it.
    QVERIFY(dropOn(child<QWidget>("tab"), *data));

    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    // The conversion runs on after the click, so the result label is polled until it reports
    // success.
    QTRY_COMPARE(child<QLabel>(message)->text(), QStringLiteral("Conversion successful !"));
    // The music file takes the input's name without its extension: clip.flv gives clip.m4a.
    const QString music = work.filePath(QFileInfo(file).completeBaseName() + ".m4a");
    const QList<Packet> expected = FfmpegTools::audioPackets(input);
    // Guards against an empty or truncated input, which would make the comparison below pass
    // trivially.
    QVERIFY(expected.size() > 50);
    // Packet lists are compared, so the music file must hold the input's audio packets themselves,
    // not merely some audio.
    QCOMPARE(FfmpegTools::audioPackets(music), expected);
}

CLIPWREN_OFFSCREEN_MAIN(DragDropTest)
#include "tst_dragdrop.moc"
