#include "FfmpegTools.h"
#include "OffscreenMain.h"
#include "Tolvik.h"
#include "WorkingFolder.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <memory>

namespace {

// Plays the user at the next file dialog: picks the file and opens it, or cancels when the
// path is empty. Notes what the dialog asked for.
class FileDialogUser : public QObject {
public:
    explicit FileDialogUser(const QString &path) : path_(path) {
        // Polled, because the dialog only appears inside the click.
        connect(&poll_, &QTimer::timeout, this, &FileDialogUser::answer);
        poll_.start(10);
    }

    bool answered = false;
    QString caption;
    QStringList filters;

private:
    void answer() {
        QWidget *modal = QApplication::activeModalWidget();
        // The dialog's list loads in the background and may still hold another folder's
        // entry when the file is picked; Qt then says the file is missing. Close that box
        // and pick again, as a user would, rather than wait for ever.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->reject();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        if (++tries > maxTries) {
            dialog->reject();
            return;
        }
        answered = true;
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        if (path_.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed as a user would: selecting it in the list works only once the list has
        // loaded the folder, which on a busy machine may come after the answer.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            return;
        }
        name->setText(path_);
        // What the Open button does.
        QMetaObject::invokeMethod(dialog, "accept");
    }

    // The list may take seconds to load on a busy machine; only a dialog that never takes
    // the file is given up on.
    static constexpr int maxTries = 500;
    int tries = 0;
    QString path_;
    QTimer poll_;
};

// The cut time, in hundredths, of three typed fields starting at first.
qint64 cutTime(const QStringList &fields, int first) {
    return fields[first].toInt() * 6000 + fields[first + 1].toInt() * 100 +
           fields[first + 2].toInt() / 10;
}

// Kept audio of an MP4 cut: from the packet during which the start falls (one ending
// Kept audio of an FLV cut: from the tag before the one the start falls in (the decoder
// needs it) to the last one that starts before the stop, by millisecond timestamps.
QList<Packet> flvCutPackets(const QList<Packet> &source, qint64 start, qint64 end) {
    qsizetype played = 0;
    while (played + 1 < source.size() && source[played + 1].pts <= start)
        ++played;
    qsizetype last = played;
    while (last + 1 < source.size() && source[last + 1].pts < end)
        ++last;
    const qsizetype first = qMax<qsizetype>(played - 1, 0);
    return source.mid(first, last - first + 1);
}

// The widgets and dialog texts of one converter tab.
struct TabNames {
    const char *page;
    const char *openButton;
    const char *caption;
    const char *filter;
    const char *cutBox;
    const char *cutGroup;
    QStringList cutFields; // start minutes, seconds, milliseconds, then the stop's
    const char *convertButton;
    const char *message;
};

const TabNames mp4Tab = {
    "tab_4",
    "pBOpenMP4File",
    "Open an MP4 file",
    "Files (*.mp4 *.m4v *.f4v)",
    "cbCutMP4Converter",
    "gbCutMP4Converter",
    {"ptStartMin_3", "ptStartSec_3", "ptStartMs_3", "ptStopMin_3", "ptStopSec_3", "ptStopMs_3"},
    "pbConvertMP4Converter",
    "lbInfoMP4Converter",
};

const TabNames flvTab = {
    "tab_2",
    "pBOpenFile",
    "Open a FLV file",
    "Files (*.flv)",
    "cbCut",
    "gbCut",
    {"ptStartMin", "ptStartSec", "ptStartMs", "ptStopMin", "ptStopSec", "ptStopMs"},
    "pbConvert",
    "lbInfo",
};

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class ConverterTabsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mp4Convert_data();
    void mp4Convert();
    void mp4RefusedCut_data();
    void mp4RefusedCut();
    void mp4CancelledDialog();

    void invalidCutField_data();
    void invalidCutField();

    void flvOpenAndConvert_data();
    void flvOpenAndConvert();
    void flvFailedOpenKeepsInformation();
    void eachTabConvertsItsOwnFile();
    void namesTheFileWritten_data();
    void namesTheFileWritten();

private:
    QString media(const QString &name) const { return media_.filePath(name); }
    // Copies a test medium into the case's own folder under the given relative name.
    QString place(const QString &medium, const QString &name);
    void makeWindow();
    template <class Widget> Widget *child(const char *name);
    // Shows the tab and presses its open button, answering the dialog with path (an
    // empty path cancels).
    void openWith(const TabNames &tab, const QString &path);
    void click(const char *name);
    // Clicks Convert and waits for the conversion, which runs off the window's thread.
    void convert(const TabNames &tab);
    // Checks the cut box and types the six fields.
    void setCut(const TabNames &tab, const QStringList &texts);
    QString message(const TabNames &tab) { return child<QLabel>(tab.message)->text(); }

    QTemporaryDir media_;
    QList<Packet> longPackets;
    std::unique_ptr<QTemporaryDir> cases;
    std::unique_ptr<WorkingFolder> folder;
    std::unique_ptr<Tolvik> window;
};

void ConverterTabsTest::initTestCase() {
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(media_.isValid());
    // The offscreen platform has no native dialogs; make sure Qt's own one is used.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    const QStringList video = {"-f", "lavfi", "-i", "color=c=black:s=16x16:r=5:d=3"};
    const QStringList sine = {"-f", "lavfi", "-i", "sine=frequency=440:duration=3"};
    const QList<QStringList> inputs = {
        // 150 s of noise at 8 kHz: long enough for a minute-long cut, every packet distinct,
        // and a time factor of exactly 80 units per hundredth.
        {"-f", "lavfi", "-i", "anoisesrc=d=150:r=8000:a=0.1:seed=7", "-c:a", "aac", "-b:a", "8k",
         media("long.mp4")},
        // ffmpeg marks an FLV as audio and video (flags 5) only when it holds both.
        video + sine + QStringList{"-ac", "2", "-c:v", "flv1", "-c:a", "aac", media("aac.flv")},
        video + sine +
            QStringList{"-ac", "1", "-c:v", "flv1", "-c:a", "libmp3lame", media("mp3.flv")},
        video + QStringList{"-c:v", "flv1", media("video.flv")},
    };
    for (const QStringList &args : inputs) {
        const QString error = FfmpegTools::make(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Video tags only, under a header that announces audio too.
    QFile noAudio(media("video.flv"));
    QVERIFY(noAudio.open(QIODevice::ReadWrite));
    QVERIFY(noAudio.seek(4));
    QVERIFY(noAudio.putChar(5));
    noAudio.close();

    longPackets = FfmpegTools::audioPackets(media("long.mp4"));
    QVERIFY(longPackets.size() > 1000);

    QFile text(media("notes.flv"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("These are notes, not a video.\n");
}

void ConverterTabsTest::init() {
    cases = std::make_unique<QTemporaryDir>();
    QVERIFY(cases->isValid());
    folder = std::make_unique<WorkingFolder>();
}

void ConverterTabsTest::cleanup() {
    window.reset();
    folder.reset();
    cases.reset();
}

QString ConverterTabsTest::place(const QString &medium, const QString &name) {
    const QString path = cases->filePath(name);
    if (!QDir().mkpath(QFileInfo(path).path()) || !QFile::copy(media(medium), path))
        return QString();
    return path;
}

void ConverterTabsTest::makeWindow() {
    window = std::make_unique<Tolvik>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

template <class Widget> Widget *ConverterTabsTest::child(const char *name) {
    auto *widget = window->findChild<Widget *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s named %s", Widget::staticMetaObject.className(), name);
    return widget;
}

void ConverterTabsTest::openWith(const TabNames &tab, const QString &path) {
    child<QTabWidget>("tabWidget")->setCurrentWidget(child<QWidget>(tab.page));
    FileDialogUser user(path);
    QTest::mouseClick(child<QPushButton>(tab.openButton), Qt::LeftButton);
    QVERIFY(user.answered);
    QCOMPARE(user.caption, QString::fromLatin1(tab.caption));
    QCOMPARE(user.filters, QStringList{tab.filter});
}

void ConverterTabsTest::click(const char *name) {
    auto *button = child<QAbstractButton>(name);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void ConverterTabsTest::convert(const TabNames &tab) {
    click(tab.convertButton);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(tab.convertButton)->isEnabled(), 60000);
}

void ConverterTabsTest::setCut(const TabNames &tab, const QStringList &texts) {
    click(tab.cutBox);
    QVERIFY(child<QCheckBox>(tab.cutBox)->isChecked());
    QVERIFY(child<QGroupBox>(tab.cutGroup)->isEnabled());
    for (qsizetype i = 0; i < tab.cutFields.size(); ++i) {
        auto *field = child<QLineEdit>(qPrintable(tab.cutFields[i]));
        field->clear();
        QTest::keyClicks(field, texts[i]);
    }
}

void ConverterTabsTest::mp4Convert_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("cut");
    QTest::addColumn<QString>("music");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");

    const QStringList whole;
    const QString none;
    const QString song = "song";
    QTest::newRow("whole") << "song.mp4" << whole << song << none << none;
    QTest::newRow("1:00.000 to 2:00.000")
        << "song.mp4" << QStringList{"1", "0", "0", "2", "0", "0"} << song << none << none;
    // Three typed digits of milliseconds: 1:05.5 to 1:30.25, not 1:05.05 to 1:30.02.
    QTest::newRow("1:05.500 to 1:30.250")
        << "song.mp4" << QStringList{"1", "5", "500", "1", "30", "250"} << song << none << none;
    QTest::newRow("tags from the name")
        << "Artist - Title.mp4" << whole << QString("Artist - Title") << QString("Artist")
        << QString("Title");
    QTest::newRow("non-Latin letters")
        << "Гурт - Пісня 歌.mp4" << whole << QString("Гурт - Пісня 歌") << QString("Гурт")
        << QString("Пісня 歌");
    // Typed past the dialog's filter: the dot of the folder must not count.
    QTest::newRow("dotted folder, no extension")
        << "my.music/song" << whole << QString("my.music/song") << none << none;
}

// Two conversions of one file: the second never replaces the first.
void ConverterTabsTest::mp4Convert() {
    QFETCH(QString, name);
    QFETCH(QStringList, cut);
    QFETCH(QString, music);
    QFETCH(QString, artist);
    QFETCH(QString, title);

    const QString input = place("long.mp4", name);
    QVERIFY(!input.isEmpty());
    makeWindow();
    QVERIFY(!child<QPushButton>(mp4Tab.convertButton)->isEnabled());
    openWith(mp4Tab, input);
    QCOMPARE(child<QLineEdit>("leInputFileMP4Converter")->text(), input);
    QCOMPARE(message(mp4Tab), QStringLiteral("Ready to convert !"));
    if (!cut.isEmpty())
        setCut(mp4Tab, cut);

    const QStringList before = filesIn(QFileInfo(input).path());
    for (int i = 0; i < 2; ++i) {
        child<QLabel>(mp4Tab.message)->clear();
        convert(mp4Tab);
        QCOMPARE(message(mp4Tab), QStringLiteral("Conversion successful !"));
    }
    const QStringList outputs = {cases->filePath(music + ".m4a"),
                                 cases->filePath(music + "(1).m4a")};
    QStringList expectedFiles = before;
    for (const QString &output : outputs)
        expectedFiles << QFileInfo(output).fileName();
    expectedFiles.sort();
    QCOMPARE(filesIn(QFileInfo(input).path()), expectedFiles);

    // Cut times are hundredths of a second on the player's timeline.
    const double start = cut.isEmpty() ? 0 : cutTime(cut, 0) / 100.0;
    const double stop = cut.isEmpty() ? -1 : cutTime(cut, 3) / 100.0;
    for (const QString &output : outputs) {
        const QString kept = FfmpegTools::checkKept(input, 0, output, start, stop);
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
    }
    const QJsonObject tags = FfmpegTools::probe(outputs[0])["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["artist"].toString(), artist);
    QCOMPARE(tags["title"].toString(), title);
}

void ConverterTabsTest::mp4RefusedCut_data() {
    QTest::addColumn<QStringList>("cut");
    QTest::addColumn<QString>("reason");
    QTest::newRow("stop before start")
        << QStringList{"2", "0", "0", "1", "0", "0"} << "The cut's stop is not after its start !";
    QTest::newRow("stop at the start")
        << QStringList{"1", "0", "0", "1", "0", "0"} << "The cut's stop is not after its start !";
    QTest::newRow("past the end") << QStringList{"9", "0", "0", "9", "10", "0"}
                                  << "The cut holds no audio !";
}

// A cut that keeps nothing is refused with its reason, and no music file is written.
void ConverterTabsTest::mp4RefusedCut() {
    QFETCH(QStringList, cut);
    QFETCH(QString, reason);
    const QString input = place("long.mp4", "song.mp4");
    makeWindow();
    openWith(mp4Tab, input);
    setCut(mp4Tab, cut);
    convert(mp4Tab);
    QCOMPARE(message(mp4Tab), reason);
    QCOMPARE(filesIn(cases->path()), QStringList{"song.mp4"});
}

void ConverterTabsTest::mp4CancelledDialog() {
    makeWindow();
    // Nothing chosen, and nothing that cannot be read, is ever ready to convert.
    openWith(mp4Tab, QString());
    QCOMPARE(child<QLineEdit>("leInputFileMP4Converter")->text(), QString());
    QVERIFY(message(mp4Tab) != QStringLiteral("Ready to convert !"));
    QVERIFY(!child<QPushButton>(mp4Tab.convertButton)->isEnabled());
    // As "clipwren missing.mp4" asks.
    window->openConverterFile(QDir::current().filePath("missing.mp4"));
    QCOMPARE(message(mp4Tab), QStringLiteral("Unable to read input MP4 file !"));
    QVERIFY(!child<QPushButton>(mp4Tab.convertButton)->isEnabled());
    QVERIFY(QDir::current().mkpath("clips.mp4"));
    window->openConverterFile(QDir::current().filePath("clips.mp4"));
    QCOMPARE(message(mp4Tab), QStringLiteral("This is a folder, not a file !"));
    QVERIFY(!child<QPushButton>(mp4Tab.convertButton)->isEnabled());

    // Escape after a file was chosen keeps that file.
    const QString input = place("long.mp4", "kept.mp4");
    QVERIFY(!input.isEmpty());
    openWith(mp4Tab, input);
    QCOMPARE(child<QLineEdit>("leInputFileMP4Converter")->text(), input);
    openWith(mp4Tab, QString());
    QCOMPARE(child<QLineEdit>("leInputFileMP4Converter")->text(), input);
    QCOMPARE(message(mp4Tab), QStringLiteral("Ready to convert !"));
    convert(mp4Tab);
    QCOMPARE(message(mp4Tab), QStringLiteral("Conversion successful !"));
    // Nothing written where the program started: its settings live elsewhere.
    QCOMPARE(filesIn(QDir::currentPath()), QStringList());
}

void ConverterTabsTest::invalidCutField_data() {
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("MP4, letters") << true << QStringList{"0", "abc", "0", "1", "0", "0"};
    QTest::newRow("MP4, empty stop field") << true << QStringList{"1", "0", "0", "2", "0", ""};
    QTest::newRow("MP4, lone sign") << true << QStringList{"-", "0", "0", "2", "0", "0"};
    QTest::newRow("FLV, letters") << false << QStringList{"0", "1", "0", "x", "0", "0"};
    QTest::newRow("FLV, lone sign") << false << QStringList{"0", "1", "0", "0", "+", "0"};
    // A time before the start of the audio is no cut anyone means.
    QTest::newRow("MP4, negative start") << true << QStringList{"-1", "0", "0", "1", "0", "0"};
    QTest::newRow("FLV, negative stop") << false << QStringList{"0", "0", "0", "-1", "30", "0"};
}

// Nothing is converted and the cut stays as the user left it.
void ConverterTabsTest::invalidCutField() {
    QFETCH(bool, mp4);
    QFETCH(QStringList, texts);

    const TabNames &tab = mp4 ? mp4Tab : flvTab;
    const QString input = place(mp4 ? "long.mp4" : "aac.flv", mp4 ? "song.mp4" : "clip.flv");
    QVERIFY(!input.isEmpty());
    makeWindow();
    openWith(tab, input);
    setCut(tab, texts);
    convert(tab);
    QCOMPARE(message(tab), QStringLiteral("Enter a valid number"));
    QVERIFY(child<QCheckBox>(tab.cutBox)->isChecked());
    QCOMPARE(filesIn(cases->path()), QStringList{QFileInfo(input).fileName()});

    // Without the cut the fields no longer matter.
    click(tab.cutBox);
    QVERIFY(!child<QGroupBox>(tab.cutGroup)->isEnabled());
    convert(tab);
    QCOMPARE(message(tab), QStringLiteral("Conversion successful !"));
    QVERIFY(QFile::exists(cases->filePath(QFileInfo(input).completeBaseName() + ".m4a")));
}

void ConverterTabsTest::flvOpenAndConvert_data() {
    QTest::addColumn<QString>("medium");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("cut");
    QTest::addColumn<QStringList>("information");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("converted");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");

    const QString aacFlv = "aac.flv";
    const QString clip = "clip.flv";
    const QStringList whole;
    const QStringList aac = {"Stereo AAC", "16 bit", "44 kHz"};
    const QString select = "Select a FLV file containing AAC audio";
    const QString ready = "Ready to convert";
    const QString success = "Conversion successful !";
    const QString none;
    QTest::newRow("AAC stereo 16-bit 44 kHz")
        << aacFlv << clip << whole << aac << ready << success << none << none;
    QTest::newRow("AAC, cut 0:01.000 to 0:02.000")
        << aacFlv << clip << QStringList{"0", "1", "0", "0", "2", "0"} << aac << ready << success
        << none << none;
    QTest::newRow("AAC, cut 0:00.500 to 0:02.750")
        << aacFlv << clip << QStringList{"0", "0", "500", "0", "2", "750"} << aac << ready
        << success << none << none;
    QTest::newRow("non-Latin letters, tags")
        << aacFlv << QString("Гурт - Пісня 歌.flv") << whole << aac << ready << success
        << QString("Гурт") << QString("Пісня 歌");
    QTest::newRow("MP3 mono") << QString("mp3.flv") << clip << whole
                              << QStringList{"Mono MP3", "16 bit", "44 kHz"} << select
                              << QString("Music format in FLV is not AAC !") << none << none;
    // No audio tag: the reader's initial values, and no music file.
    QTest::newRow("no audio tags")
        << QString("video.flv") << clip << whole
        << QStringList{"Stereo Unknown format", "0 bit", "11 kHz"} << select
        << QString("No audio in this FLV file !") << none << none;
    QTest::newRow("stop before start")
        << aacFlv << clip << QStringList{"0", "2", "0", "0", "1", "0"} << aac << ready
        << QString("The cut's stop is not after its start !") << none << none;
    QTest::newRow("cut without audio")
        << QString("video.flv") << clip << QStringList{"0", "1", "0", "0", "2", "0"}
        << QStringList{"Stereo Unknown format", "0 bit", "11 kHz"} << select
        << QString("No audio in this FLV file !") << none << none;
    // No information: the fields keep their texts.
    QTest::newRow("not an FLV") << QString("notes.flv") << clip << whole << QStringList()
                                << QString("Not a valid FLV file !")
                                << QString("Corrupted FLV file !") << none << none;
}

void ConverterTabsTest::flvOpenAndConvert() {
    QFETCH(QString, medium);
    QFETCH(QString, name);
    QFETCH(QStringList, cut);
    QFETCH(QStringList, information);
    QFETCH(QString, opened);
    QFETCH(QString, converted);
    QFETCH(QString, artist);
    QFETCH(QString, title);

    const QString input = place(medium, name);
    QVERIFY(!input.isEmpty());
    makeWindow();
    QVERIFY(!child<QPushButton>(flvTab.convertButton)->isEnabled());
    const char *fields[] = {"leFile", "leSoundformat", "leSampleSize", "leSampleRate"};
    QStringList shown;
    for (const char *field : fields)
        shown << child<QLineEdit>(field)->text();
    openWith(flvTab, input);
    QCOMPARE(message(flvTab), opened);
    QVERIFY(child<QPushButton>(flvTab.convertButton)->isEnabled());
    // A file that cannot be read leaves the fields as they were.
    if (!information.isEmpty())
        shown = QStringList{input} + information;
    for (int i = 0; i < 4; ++i)
        QCOMPARE(child<QLineEdit>(fields[i])->text(), shown[i]);
    if (!cut.isEmpty())
        setCut(flvTab, cut);

    convert(flvTab);
    QCOMPARE(message(flvTab), converted);
    const QString music = cases->filePath(QFileInfo(input).completeBaseName() + ".m4a");
    const bool written = converted == "Conversion successful !";
    QCOMPARE(filesIn(cases->path()).size(), written ? 2 : 1);
    QCOMPARE(QFile::exists(music), written);
    if (!written)
        return;
    if (information[0].contains("Unknown")) {
        // Without audio the music file has no frames, yet it still opens as one AAC stream.
        QCOMPARE(FfmpegTools::probe(music)["streams"].toArray().size(), 1);
        QVERIFY(FfmpegTools::audioPackets(music).isEmpty());
        return;
    }

    QList<Packet> expected = FfmpegTools::audioPackets(input);
    if (!cut.isEmpty())
        expected = flvCutPackets(expected, cutTime(cut, 0) * 10, cutTime(cut, 3) * 10);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(FfmpegTools::audioPackets(music), expected);
    const QJsonObject probe = FfmpegTools::probe(music);
    const QJsonObject stream = probe["streams"].toArray().first().toObject();
    QCOMPARE(stream["channels"].toInt(), 2);
    QCOMPARE(stream["sample_rate"].toString(), QStringLiteral("44100"));
    const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["artist"].toString(), artist);
    QCOMPARE(tags["title"].toString(), title);
}

// A failed read leaves the last good information on screen; converting still runs.
void ConverterTabsTest::flvFailedOpenKeepsInformation() {
    const QString input = place("aac.flv", "clip.flv");
    QVERIFY(!input.isEmpty());
    makeWindow();
    openWith(flvTab, input);
    QCOMPARE(message(flvTab), QStringLiteral("Ready to convert"));

    // A cancelled dialog changes nothing: the file chosen before stays, and converts.
    openWith(flvTab, QString());
    QCOMPARE(message(flvTab), QStringLiteral("Ready to convert"));
    QCOMPARE(child<QLineEdit>("leFile")->text(), input);
    QCOMPARE(child<QLineEdit>("leSoundformat")->text(), QStringLiteral("Stereo AAC"));
    QCOMPARE(child<QLineEdit>("leSampleSize")->text(), QStringLiteral("16 bit"));
    QCOMPARE(child<QLineEdit>("leSampleRate")->text(), QStringLiteral("44 kHz"));

    // One that cannot be read says so, and the information shown stays.
    window->openConverterFile(cases->filePath("gone.flv"));
    QCOMPARE(message(flvTab), QStringLiteral("Unable to read FLV file !"));
    QCOMPARE(child<QLineEdit>("leSoundformat")->text(), QStringLiteral("Stereo AAC"));

    convert(flvTab);
    QCOMPARE(message(flvTab), QStringLiteral("Conversion successful !"));
    QCOMPARE(filesIn(cases->path()), QStringList({"clip.flv", "clip.m4a"}));
}

// The file a tab shows is the file its Convert button converts, whatever the other tab
// opened since.
void ConverterTabsTest::eachTabConvertsItsOwnFile() {
    const QString mp4 = place("long.mp4", "song.mp4");
    const QString flv = place("aac.flv", "clip.flv");
    QVERIFY(!mp4.isEmpty() && !flv.isEmpty());
    makeWindow();
    openWith(mp4Tab, mp4);
    openWith(flvTab, flv);

    child<QTabWidget>("tabWidget")->setCurrentWidget(child<QWidget>(mp4Tab.page));
    convert(mp4Tab);
    QCOMPARE(message(mp4Tab), QStringLiteral("Conversion successful !"));
    QCOMPARE(filesIn(cases->path()), (QStringList{"clip.flv", "song.m4a", "song.mp4"}));
    QCOMPARE(FfmpegTools::audioPackets(cases->filePath("song.m4a")), longPackets);

    child<QTabWidget>("tabWidget")->setCurrentWidget(child<QWidget>(flvTab.page));
    convert(flvTab);
    QCOMPARE(message(flvTab), QStringLiteral("Conversion successful !"));
    QCOMPARE(FfmpegTools::audioPackets(cases->filePath("clip.m4a")),
             FfmpegTools::audioPackets(flv));
}

void ConverterTabsTest::namesTheFileWritten_data() {
    QTest::addColumn<bool>("mp4");
    QTest::newRow("MP4") << true;
    QTest::newRow("FLV") << false;
}

// Beside the cut box the tab names the music file it wrote, the numbered name when the
// first is taken, with its full path when pointed at; a new file or a failed conversion
// leaves no name of an earlier one.
void ConverterTabsTest::namesTheFileWritten() {
    QFETCH(bool, mp4);
    const TabNames &tab = mp4 ? mp4Tab : flvTab;
    const QString input = place(mp4 ? "long.mp4" : "aac.flv", mp4 ? "song.mp4" : "clip.flv");
    QVERIFY(!input.isEmpty());
    makeWindow();
    auto *written = child<QLabel>((tab.cutGroup + QByteArray("Written")).constData());
    openWith(tab, input);
    QVERIFY(written->isHidden());

    const QString base = QFileInfo(input).completeBaseName();
    for (const QString &name : {base + ".m4a", base + "(1).m4a"}) {
        convert(tab);
        QCOMPARE(message(tab), QStringLiteral("Conversion successful !"));
        QVERIFY2(written->text().contains("<b>" + name + "</b>"), qPrintable(written->text()));
        QCOMPARE(written->toolTip(), QDir::toNativeSeparators(cases->filePath(name)));
        QVERIFY(written->isVisible());
    }
    // Its folder link is the Tab stop after Convert.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    child<QPushButton>(tab.convertButton)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(child<QPushButton>(tab.convertButton), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), written);

    window->openConverterFile(input);
    QVERIFY(written->isHidden());
    // A cut past the end writes nothing.
    setCut(tab, {"59", "0", "0", "59", "30", "0"});
    convert(tab);
    QVERIFY(message(tab) != QStringLiteral("Conversion successful !"));
    QVERIFY(written->isHidden());
}

CLIPWREN_OFFSCREEN_MAIN(ConverterTabsTest)
#include "tst_convertertabs.moc"
