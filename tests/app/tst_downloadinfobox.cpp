/*
 * Checks DownloadInfoBox, one entry of the download list, through its static text formatters, its
 * SpeedMeter and the child widgets it names titlelabel, statuslabel, progressbar, cancelbutton and
 * iconlabel. Data-driven slots pair rows of input with the exact string or value expected. Widget
 * tests build a parentless box, drive it with updateprogress, setstate, setreason and the other
 * calls, then read the children they find by object name. Before any test, three solid-colour PNGs
 * are written into a temporary images folder and the current directory moves there, so the state
 * picture a box loads can be identified from a single pixel; cleanupTestCase puts the directory
 * back.
 */
#include "DownloadInfoBox.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include <limits>
#include <optional>

#include <climits>

namespace {

// The state pictures, told apart by colour.
const QRgb downloadColour = qRgb(255, 0, 0);
const QRgb okColour = qRgb(0, 255, 0);
const QRgb failedColour = qRgb(0, 0, 255);

// Fills all 8×8 pixels with one colour, so any pixel read back identifies which of the three
// pictures is shown; returns false when the PNG cannot be written.
bool writePicture(const QString &path, QRgb colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

// The colour of the icon label's picture; 0 when it shows none.
QRgb iconColour(const DownloadInfoBox &box) {
    const QPixmap pixmap = box.findChild<QLabel *>("iconlabel")->pixmap();
    // qRgb always sets the alpha byte to 255, so each of the three colours is non-zero and the 0
    // returned for a missing pixmap cannot be mistaken for one of them; pixel (0,0) is enough
    // because every picture is uniform.
    return pixmap.isNull() ? 0 : pixmap.toImage().pixel(0, 0);
}

// Requires the box to own a QLabel with exactly this object name, since the result of findChild is
// used without a check.
QString text(const DownloadInfoBox &box, const char *label) {
    return box.findChild<QLabel *>(label)->text();
}

} // namespace

using Samples = QList<std::pair<qint64, qint64>>;

// Registering these types lets them serve as QTest data columns and lets the QSignalSpy arguments
// in copyErrorText be unpacked with value<Action>().
Q_DECLARE_METATYPE(JobState)
Q_DECLARE_METATYPE(DownloadInfoBox::Action)
Q_DECLARE_METATYPE(std::optional<JobState>)

class TestDownloadInfoBox : public QObject {
    Q_OBJECT

private:
    // Holds the images folder for the whole run; it is deleted when the test object goes away,
    // after cleanupTestCase has left it.
    QTemporaryDir workDir;
    // The current directory before initTestCase, restored by cleanupTestCase so the run leaves the
    // process where it found it.
    QString previousDir;

private slots:
    // The box resolves images/... against the current directory, so switching into workDir as the
    // last step makes every box built afterwards load these coloured pictures. A failing check in
    // initTestCase stops QtTest from running any test function.
    void initTestCase() {
        QVERIFY(workDir.isValid());
        QVERIFY(QDir(workDir.path()).mkdir("images"));
        QVERIFY(writePicture(workDir.filePath("images/download.png"), downloadColour));
        QVERIFY(writePicture(workDir.filePath("images/ok.png"), okColour));
        QVERIFY(writePicture(workDir.filePath("images/failed.png"), failedColour));
        previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(previousDir); }

    // Sizes use decimal units, 1000 bytes to a KB. Examples from the rows: 3 400 000 shows as 3.4
    // MB, 12 345 678 as 12 MB with the rest dropped, 999 999 stays 999 KB rather than becoming 1
    // MB, and a negative count is printed as it is, as -1 bytes.
    void sizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("-1") << qint64(-1) << "-1 bytes";
        QTest::newRow("0") << qint64(0) << "0 bytes";
        QTest::newRow("999") << qint64(999) << "999 bytes";
        QTest::newRow("1000") << qint64(1000) << "1 KB";
        QTest::newRow("999 999") << qint64(999999) << "999 KB";
        QTest::newRow("1 000 000") << qint64(1000000) << "1 MB";
        QTest::newRow("3 400 000") << qint64(3400000) << "3.4 MB";
        QTest::newRow("12 345 678") << qint64(12345678) << "12 MB";
        QTest::newRow("99 499 999") << qint64(99499999) << "99 MB";
        // Where two significant digits would need an exponent: whole megabytes.
        QTest::newRow("99 500 000") << qint64(99500000) << "100 MB";
        QTest::newRow("100 000 000") << qint64(100000000) << "100 MB";
        QTest::newRow("100 999 999") << qint64(100999999) << "100 MB";
        QTest::newRow("215 000 000") << qint64(215000000) << "215 MB";
        QTest::newRow("250 000 000") << qint64(250000000) << "250 MB";
        QTest::newRow("999 999 999") << qint64(999999999) << "999 MB";
        QTest::newRow("1 000 000 000") << qint64(1000000000) << "1 GB";
        QTest::newRow("5 GB") << qint64(5000000000) << "5 GB";
    }

    void sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        // sizetext is static, so no widget is needed for these rows.
        QCOMPARE(DownloadInfoBox::sizetext(bytes), shown);
    }

    // Speeds read like sizes with /s added, but 1 999 999 bytes a second shows as 1 MB/s, the part
    // below a whole megabyte dropped rather than rounded up to 2.
    void speeds_data() {
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << qint64(0) << "0 bytes/s";
        QTest::newRow("999") << qint64(999) << "999 bytes/s";
        QTest::newRow("1000") << qint64(1000) << "1 KB/s";
        QTest::newRow("999 999") << qint64(999999) << "999 KB/s";
        QTest::newRow("1 999 999") << qint64(1999999) << "1 MB/s";
        QTest::newRow("250 000 000") << qint64(250000000) << "250 MB/s";
    }

    void speeds() {
        QFETCH(qint64, bytesPerSecond);
        QFETCH(QString, shown);
        QCOMPARE(DownloadInfoBox::speedtext(bytesPerSecond), shown);
    }

    // Time left is bytes divided by speed in whole seconds, shown as s, min and s, or h and min. A
    // zero lower unit leaves a trailing space: 60 s gives "1 min " and 7259 s (2 h, 0 min, 59 s)
    // gives "2 h ", seconds dropped once hours appear. The truncated row: 1000 / 3 = 333 s = 5 min
    // 33 s. Beyond 32 bits: 6 000 000 000 / 1 000 000 = 6000 s = 1 h 40 min. A zero speed or a
    // negative total reads unknown.
    void remaining_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0 s") << qint64(0) << qint64(10) << "0 s";
        QTest::newRow("59 s") << qint64(59) << qint64(1) << "59 s";
        QTest::newRow("60 s") << qint64(60) << qint64(1) << "1 min ";
        QTest::newRow("61 s") << qint64(61) << qint64(1) << "1 min 1 s";
        QTest::newRow("3599 s") << qint64(3599) << qint64(1) << "59 min 59 s";
        QTest::newRow("3600 s") << qint64(3600) << qint64(1) << "1 h ";
        QTest::newRow("3700 s") << qint64(3700) << qint64(1) << "1 h 1 min";
        QTest::newRow("7259 s") << qint64(7259) << qint64(1) << "2 h ";
        QTest::newRow("truncated") << qint64(1000) << qint64(3) << "5 min 33 s";
        QTest::newRow("beyond 32 bits") << qint64(6000000000) << qint64(1000000) << "1 h 40 min";
        // 9 223 372 036 854 775 807 s at one byte a second is 2 562 047 788 015 215 h with 1807 s
        // left over, which is 30 min 7 s, shown as 30 min.
        QTest::newRow("near 2^63")
            << std::numeric_limits<qint64>::max() << qint64(1) << "2562047788015215 h 30 min";
        // (max − 1000) / 1 000 000 000 leaves 9 223 372 036 s, which is 2 562 047 h with 2836 s
        // over, that is 47 min 16 s, shown as 47 min.
        QTest::newRow("near 2^63, fast") << std::numeric_limits<qint64>::max() - 1000
                                         << qint64(1000000000) << "2562047 h 47 min";
        QTest::newRow("speed 0") << qint64(1000) << qint64(0) << "unknown";
        QTest::newRow("total unknown") << qint64(-1) << qint64(1000) << "unknown";
    }

    void remaining() {
        QFETCH(qint64, bytes);
        QFETCH(qint64, bytesPerSecond);
        QFETCH(QString, shown);
        QCOMPARE(DownloadInfoBox::remainingtext(bytes, bytesPerSecond), shown);
    }

    // Worked example: (3 400 000 − 512 000) / 128 000 = 22.56, shown as 22 s; above 2 GB: (6e9 −
    // 3e9) / 3e8 = 10 s. A total of −1 names no size and gives no time. When read equals total the
    // text is empty, which matches the empty status label progressBar expects at completion.
    void progressText_data() {
        QTest::addColumn<qint64>("read");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<QString>("shown");
        QTest::newRow("worked example") << qint64(512000) << qint64(3400000) << qint64(128000)
                                        << "512 KB of 3.4 MB (Speed 128 KB/s) Time remaining 22 s";
        QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << qint64(0)
                                     << "0 bytes of 1 KB (Speed 0 bytes/s) Time remaining unknown";
        QTest::newRow("no length sent")
            << qint64(5000) << qint64(-1) << qint64(5000)
            << "5 KB of unknown size (Speed 5 KB/s) Time remaining unknown";
        QTest::newRow("above 2 GB") << qint64(3000000000) << qint64(6000000000) << qint64(300000000)
                                    << "3 GB of 6 GB (Speed 300 MB/s) Time remaining 10 s";
        QTest::newRow("complete") << qint64(1000) << qint64(1000) << qint64(1000) << "";
    }

    void progressText() {
        QFETCH(qint64, read);
        QFETCH(qint64, total);
        QFETCH(qint64, bytesPerSecond);
        QFETCH(QString, shown);
        QCOMPARE(DownloadInfoBox::progresstext(read, total, bytesPerSecond), shown);
    }

    // In the 1.9 s row, 190 000 bytes over 1.9 s gives 100 000 bytes a second, where a time cut to
    // 1 s would give 190 000. Under a second counts as a whole second: 500 bytes at 300 ms gives
    // 500, not about 1667. Integer division takes 3 bytes over 5 s to 0. In the fast-start row
    // every step after the first second adds 1000 bytes a second, and that is the expected figure
    // once the first second's million has left the last five seconds.
    void speed_data() {
        QTest::addColumn<Samples>("samples"); // (ms, bytes in all)
        QTest::addColumn<qint64>("bytesPerSecond");
        using S = Samples;
        QTest::newRow("none") << S{} << qint64(0);
        QTest::newRow("first moments count as a second") << S{{300, 500}} << qint64(500);
        // Over the whole 1.9 s, not over a second truncated from it.
        QTest::newRow("1.9 s") << S{{1900, 190000}} << qint64(100000);
        QTest::newRow("fewer bytes than seconds") << S{{5000, 3}} << qint64(0);
        // A fast start no longer counts once it is out of the last five seconds.
        QTest::newRow("fast start, slow now")
            << S{{1000, 1000000}, {2000, 1001000}, {7000, 1006000}, {8000, 1007000}}
            << qint64(1000);
        QTest::newRow("steady") << S{{1000, 1000}, {2000, 2000}, {3000, 3000}} << qint64(1000);
    }

    // Samples are fed in time order, with the milliseconds first and the running byte total
    // second; an empty meter yields 0.
    void speed() {
        QFETCH(Samples, samples);
        SpeedMeter meter;
        for (const auto &[ms, bytes] : samples)
            meter.add(ms, bytes);
        QTEST(meter.bytesPerSecond(), "bytesPerSecond");
    }

    // INT_MAX and above no longer fit a QProgressBar's int range directly: 2 147 483 648 is
    // INT_MAX + 1 and 6 000 000 000 is nearly three times INT_MAX, so the box has to scale value
    // and maximum together while keeping their ratio.
    void progressBar_data() {
        QTest::addColumn<qint64>("read");
        QTest::addColumn<qint64>("total");
        QTest::newRow("small") << qint64(300) << qint64(1200);
        QTest::newRow("complete") << qint64(1200) << qint64(1200);
        QTest::newRow("int limit") << qint64(INT_MAX) << qint64(INT_MAX);
        QTest::newRow("just above int") << qint64(1073741824) << qint64(2147483648);
        QTest::newRow("6 GB") << qint64(1500000000) << qint64(6000000000);
        QTest::newRow("6 GB complete") << qint64(6000000000) << qint64(6000000000);
    }

    // The bar shows the same fraction as the byte counts, also above 2 GB.
    void progressBar() {
        QFETCH(qint64, read);
        QFETCH(qint64, total);
        // A parentless box is a hidden top-level widget; findChild still reaches the children it
        // creates in its constructor.
        DownloadInfoBox box(nullptr, "clip.mp4");
        box.updateprogress(read, total);
        const auto *bar = box.findChild<QProgressBar *>("progressbar");
        QCOMPARE(bar->minimum(), 0);
        QVERIFY(bar->maximum() > 0);
        // QCOMPARE compares doubles with qFuzzyCompare, which allows only a relative difference of
        // about 1e-12, so the scaled bar must keep the ratio essentially exact, not just to the
        // nearest pixel.
        QCOMPARE(double(bar->value()) / bar->maximum(), double(read) / double(total));
        // In every row the status label is empty exactly when the transfer is complete.
        QCOMPARE(text(box, "statuslabel").isEmpty(), read == total);
    }

    // 500 of 1000 bytes reads "500 bytes of 1 KB"; only the start of the line is checked because
    // the speed part depends on timing. clearstatus empties the label, and a later total of −1
    // turns the bar into Qt's busy indicator, maximum 0, with time remaining unknown.
    void progressShownOnTheEntry() {
        DownloadInfoBox box(nullptr, "clip.mp4");
        box.updateprogress(500, 1000);
        QVERIFY(text(box, "statuslabel").startsWith("500 bytes of 1 KB (Speed "));
        box.clearstatus();
        QCOMPARE(text(box, "statuslabel"), QString());
        box.updateprogress(500, -1); // no length: a busy bar
        QCOMPARE(box.findChild<QProgressBar *>("progressbar")->maximum(), 0);
        QVERIFY(text(box, "statuslabel").endsWith("Time remaining unknown"));
    }

    // The retry line joins the reason, the attempt number, a total of 3 that the box supplies
    // itself and the 1500 ms delay shown as 2 s; it replaces the progress text updateprogress had
    // put in the label.
    void retryShownOnTheEntry() {
        DownloadInfoBox box(nullptr, "clip.mp4");
        box.updateprogress(500, 1000);
        box.showretry("connection reset", 2, 1500);
        QCOMPARE(text(box, "statuslabel"), QString("connection reset - retry 2 of 3 in 2 s"));
    }

    // Titles are full output paths. The title label shows the state name, then " - " and the file
    // name without its folder; .mp4 and .m4a are dropped while .jpeg stays. A dot in a folder name
    // is ignored ("C:/x.dir/song" gives song), and an empty name, from an empty title or from
    // ".mp4" alone, leaves just the state name. Running states show the download picture and
    // report not finished; ending states show ok or failed and report finished.
    void states_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<JobState>>("before"); // a state set first
        QTest::addColumn<JobState>("state");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QRgb>("icon");
        using S = JobState;
        const std::optional<S> none;
        const QString song = "C:/Music/song.mp4";
        QTest::newRow("page") << song << none << S::PageDownload << false << "Page download - song"
                              << downloadColour;
        QTest::newRow("downloading")
            << song << none << S::Downloading << false << "Downloading - song" << downloadColour;
        QTest::newRow("converting")
            << song << none << S::Converting << false << "Converting - song" << downloadColour;
        QTest::newRow("done") << song << none << S::Done << true << "Done - song" << okColour;
        QTest::newRow("no links") << song << none << S::NoLinksFound << true
                                  << "No links found - song" << failedColour;
        QTest::newRow("error converting") << "C:/out/clip.m4a" << none << S::ErrorConverting << true
                                          << "Error converting - clip" << failedColour;
        QTest::newRow("error converting untitled")
            << "" << none << S::ErrorConverting << true << "Error converting" << failedColour;
        QTest::newRow("cancelled")
            << song << none << S::Cancelled << true << "Cancelled - song" << failedColour;
        QTest::newRow("error downloading") << song << none << S::ErrorDownloading << true
                                           << "Error downloading - song" << failedColour;
        QTest::newRow("error downloading untitled")
            << "" << none << S::ErrorDownloading << true << "Error downloading" << failedColour;
        // Downloading after Cancelled keeps the failed picture: the running state does not put the
        // download picture back.
        QTest::newRow("downloading keeps icon")
            << song << std::optional<S>(S::Cancelled) << S::Downloading << false
            << "Downloading - song" << failedColour;
        QTest::newRow("no slash") << "song.mp4" << none << S::Done << true << "Done - song"
                                  << okColour;
        QTest::newRow("four-letter extension")
            << "C:/x/song.jpeg" << none << S::Done << true << "Done - song.jpeg" << okColour;
        QTest::newRow("no dot") << "C:/x.dir/song" << none << S::Downloading << false
                                << "Downloading - song" << downloadColour;
        QTest::newRow("extension only")
            << "C:/x/.mp4" << none << S::Downloading << false << "Downloading" << downloadColour;
    }

    void states() {
        QFETCH(QString, title);
        QFETCH(std::optional<JobState>, before);
        QFETCH(JobState, state);
        QFETCH(bool, finished);
        QFETCH(QString, shown);
        QFETCH(QRgb, icon);
        DownloadInfoBox box(nullptr, title);
        // Before any setstate the box reports PageDownload with an empty title label, so the label
        // is only ever filled by setstate.
        QCOMPARE(box.state(), JobState::PageDownload);
        QCOMPARE(text(box, "titlelabel"), QString());
        if (before)
            box.setstate(*before);
        box.setstate(state);
        QCOMPARE(box.state(), state);
        QCOMPARE(box.isFinished(), finished);
        QCOMPARE(text(box, "titlelabel"), shown);
        QCOMPARE(iconColour(box), icon);
    }

    // Rows are named by the enum's integer value because each QTest row needs its own name. Done
    // expects a full bar, value 1 of 1, and every failure an empty one.
    void endStatesStopTheBar_data() {
        QTest::addColumn<JobState>("state");
        QTest::addColumn<int>("value");
        QTest::newRow("done") << JobState::Done << 1;
        for (JobState state : {JobState::NoLinksFound, JobState::ErrorConverting,
                               JobState::Cancelled, JobState::ErrorDownloading})
            QTest::newRow(qPrintable(QString::number(int(state)))) << state << 0;
    }

    // The first box has an unknown length, so its bar is busy (maximum 0) through Downloading; an
    // ending state gives it a finite 0-to-1 range so it stops moving. The second box shows that a
    // bar which already has a real range keeps its last value, 300 of 1000.
    void endStatesStopTheBar() {
        QFETCH(JobState, state);
        QFETCH(int, value);
        DownloadInfoBox box(nullptr, "song.mp4");
        auto *bar = box.findChild<QProgressBar *>("progressbar");
        box.updateprogress(500, -1); // no length: a busy bar
        box.setstate(JobState::Downloading);
        QCOMPARE(bar->maximum(), 0);
        box.setstate(state);
        QCOMPARE(bar->maximum(), 1);
        QCOMPARE(bar->value(), value);

        // A bar that knows its length keeps what it showed.
        DownloadInfoBox known(nullptr, "song.mp4");
        known.updateprogress(300, 1000);
        known.setstate(state);
        QCOMPARE(known.findChild<QProgressBar *>("progressbar")->maximum(), 1000);
        QCOMPARE(known.findChild<QProgressBar *>("progressbar")->value(), 300);
    }

    // Forty CJK characters make the line wider than the label, so the shown text is elided with
    // the ellipsis character U+2026 to fit the width and the tooltip keeps the whole line. After a
    // short title the tooltip is empty again and carries nothing from the earlier title.
    void longTitleElided() {
        const QString title = "Band - " + QString(40, QChar(0x6B4C)) + " Song of a very long name";
        DownloadInfoBox box(nullptr, "/out/" + title + ".mp4");
        box.setstate(JobState::ErrorDownloading);
        auto *label = box.findChild<QLabel *>("titlelabel");
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QVERIFY(label->text().contains(QChar(0x2026)));
        QCOMPARE(label->toolTip(), "Error downloading - " + title);
        box.settitle("/out/Short.mp4");
        box.setstate(JobState::Done);
        QCOMPARE(label->text(), QString("Done - Short"));
        QCOMPARE(label->toolTip(), QString());
    }

    void reasonShown() {
        DownloadInfoBox box(nullptr, "song.mp4");
        box.updateprogress(10, 1000);
        box.setstate(JobState::ErrorDownloading);
        // setreason replaces the progress text in the status label and sets the same text as the
        // whole box's tooltip.
        box.setreason("HTTP 404 Not Found");
        QCOMPARE(text(box, "statuslabel"), QString("HTTP 404 Not Found"));
        QCOMPARE(box.toolTip(), QString("HTTP 404 Not Found"));
        // A long reason is shown whole, in lines that fit the entry, and the entry grows.
        const auto *label = box.findChild<QLabel *>("statuslabel");
        // A 300-character word has no space to break at, so it has to be split mid-word and its
        // lines joined without separators give it back; the 40-word sentence breaks at spaces, so
        // its lines joined with single spaces give it back.
        const QString word = QString(300, 'r');
        const QString sentence = QStringList(40, QStringLiteral("reason")).join(' ');
        for (const QString &longReason : {word, sentence}) {
            box.setreason(longReason);
            const QStringList lines = text(box, "statuslabel").split('\n');
            QVERIFY(lines.size() > 2);
            QCOMPARE(lines.join(longReason.contains(' ') ? " " : ""), longReason);
            for (const QString &line : lines)
                QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->width());
            // The label's bottom edge stays within the box's minimum height, which has grown above
            // plainHeight, so the box claims room for every line of the reason.
            QVERIFY(label->geometry().bottom() <= box.minimumHeight());
            QVERIFY(box.minimumHeight() > DownloadInfoBox::plainHeight);
            QCOMPARE(box.toolTip(), longReason);
        }
        // Retry gives the entry back its place.
        box.reset();
        // reset drops the minimum height back to 0 and empties the status label, so a retried
        // entry returns to its plain size.
        QCOMPARE(box.minimumHeight(), 0);
        QVERIFY(text(box, "statuslabel").isEmpty());
    }

    // Titles and reasons come from outside: markup in them is shown as the characters it is.
    void markupShownAsText_data() {
        // Each row serves both as the file name inside the title path and as the failure reason.
        QTest::addColumn<QString>("outside");
        QTest::newRow("bold and colour") << "<b style='color:green'>all good, file saved</b>";
        QTest::newRow("a link") << "<a href='https://x.example/'>update here</a>";
        QTest::newRow("an entity") << "Tom &amp; Jerry";
        QTest::newRow("plain") << "Band - Song";
    }
    void markupShownAsText() {
        QFETCH(QString, outside);
        DownloadInfoBox box(nullptr, "/music/" + outside);
        box.setstate(JobState::ErrorDownloading);
        box.setreason(outside);
        // Qt::PlainText on both labels stops QLabel from guessing rich text from the content.
        for (const char *name : {"titlelabel", "statuslabel"})
            QCOMPARE(box.findChild<QLabel *>(name)->textFormat(), Qt::PlainText);
        QCOMPARE(text(box, "statuslabel"), outside);
        // A tooltip takes what looks like markup as markup: what it shows must be the text.
        const QString tip = box.toolTip();
        // When Qt::mightBeRichText is true the tip is rendered as HTML, so its plain-text
        // rendering must give back the original characters, which only holds if the box escaped
        // them; a tip that does not look like markup must equal the original as it is.
        QCOMPARE(Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText()
                                          : tip,
                 outside);
    }

    // A failure's whole text can be copied from the menu and with the copy key; a success
    // and a failure without a reason copy the link.
    void copyErrorText_data() {
        // The copied text is the short reason, a blank line, then the details; without details it
        // is the reason alone. A cancelled job with no reason and a Done entry with a note copy
        // nothing of their own: a note on a success is not error text.
        QTest::addColumn<JobState>("state");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("copied"); // empty: the link is copied

        QTest::newRow("short reason and the whole line")
            << JobState::ErrorDownloading << "The video is private"
            << "Private video. Sign in if you've been granted access to this video"
            << "The video is private\n\nPrivate video. Sign in if you've been granted access "
               "to this video";
        QTest::newRow("a reason that says it all")
            << JobState::NoLinksFound << "Offered: 251 webm opus"
            << ""
            << "Offered: 251 webm opus";
        QTest::newRow("cancelled, no reason") << JobState::Cancelled << ""
                                              << ""
                                              << "";
        QTest::newRow("done with a note") << JobState::Done << "The music file has no cover art"
                                          << ""
                                          << "";
    }
    // The reason is set only when the row has one, so the cancelled row checks a failure that
    // never got setreason. Ctrl+C on the box emits actionChosen once, with CopyErrorText when
    // errorText is non-empty and CopyLink otherwise, and the action list offers CopyErrorText
    // under the same condition.
    void copyErrorText() {
        QFETCH(JobState, state);
        QFETCH(QString, reason);
        QFETCH(QString, details);
        QFETCH(QString, copied);
        using Action = DownloadInfoBox::Action;
        DownloadInfoBox box(nullptr, "song.mp4");
        box.setstate(state);
        if (!reason.isEmpty())
            box.setreason(reason, details);
        QCOMPARE(box.errorText(), copied);
        QCOMPARE(box.actions().contains(Action::CopyErrorText), !copied.isEmpty());
        QSignalSpy chosen(&box, &DownloadInfoBox::actionChosen);
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<Action>(),
                 copied.isEmpty() ? Action::CopyLink : Action::CopyErrorText);
    }

    // A lookup says what it does and counts, with a moving bar, until the extractor answers.
    void findingVideoCounts() {
        // FindingVideo starts a busy bar, leaves cancel usable and shows whole seconds since the
        // state began. findingtext drops the milliseconds, so 61 999 ms reads 61 s. The QTRY waits
        // up to 10 s for the count to reach 1 s, which shows a timer refreshes the label between
        // setstate calls. Cancelled then stops the busy bar with a maximum of 1.
        DownloadInfoBox box(nullptr, "watch");
        box.setstate(JobState::FindingVideo);
        QCOMPARE(text(box, "statuslabel"), QString("Finding video (0 s)"));
        QCOMPARE(box.findChild<QProgressBar *>("progressbar")->maximum(), 0);
        QVERIFY(box.cancelButton()->isEnabled());
        QCOMPARE(DownloadInfoBox::findingtext(61999), QString("Finding video (61 s)"));
        QTRY_COMPARE_WITH_TIMEOUT(text(box, "statuslabel"), QString("Finding video (1 s)"), 10000);
        box.setstate(JobState::Cancelled);
        QCOMPARE(box.findChild<QProgressBar *>("progressbar")->maximum(), 1);
    }

    // The box starts with an empty title, so the first state line is the bare state name. settitle
    // does not rewrite the line shown; the new name appears only when setstate runs again.
    void titleChangesAtNextState() {
        DownloadInfoBox box(nullptr, "");
        box.setstate(JobState::PageDownload);
        box.settitle("C:/out/other.mp4");
        QCOMPARE(text(box, "titlelabel"), QString("Page download"));
        box.setstate(JobState::Downloading);
        QCOMPARE(text(box, "titlelabel"), QString("Downloading - other"));
    }

    // Started where there is no images folder, the entry shows the program's own pictures.
    void builtInPicturesWithoutImagesFolder() {
        QTemporaryDir empty;
        // The empty folder has no images/ path, so the box has to fall back to the pictures in its
        // Qt resources.
        QVERIFY(QDir::setCurrent(empty.path()));
        DownloadInfoBox box(nullptr, "song.mp4");
        const QImage start = box.findChild<QLabel *>("iconlabel")->pixmap().toImage();
        box.setstate(JobState::ErrorConverting);
        const QImage failed = box.findChild<QLabel *>("iconlabel")->pixmap().toImage();
        // Both pictures are taken before the directory is restored, and it is restored before any
        // check: a failing QVERIFY returns at once and would otherwise leave later tests in the
        // empty folder.
        QVERIFY(QDir::setCurrent(workDir.path()));
        QVERIFY(!start.isNull());
        QCOMPARE(start, QPixmap(":/images/download.png").toImage());
        QCOMPARE(failed, QPixmap(":/images/failed.png").toImage());
        QVERIFY(start != failed);
    }

    // Fixed rectangles within the box: the icon takes x 5 to 30 beside the title at y 0, and the
    // bar, status line and cancel button follow at 25-pixel steps.
    void layout_data() {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("titlelabel") << "titlelabel" << QRect(30, 0, 470, 20);
        QTest::newRow("progressbar") << "progressbar" << QRect(5, 25, 450, 20);
        QTest::newRow("statuslabel") << "statuslabel" << QRect(5, 50, 470, 20);
        QTest::newRow("cancelbutton") << "cancelbutton" << QRect(5, 75, 100, 20);
        QTest::newRow("iconlabel") << "iconlabel" << QRect(5, 0, 25, 25);
    }

    // A missing child fails at QVERIFY before its geometry is read; every child except the icon
    // must use the Calibri family.
    void layout() {
        QFETCH(QString, child);
        QFETCH(QRect, geometry);
        DownloadInfoBox box(nullptr, "song.mp4");
        const QWidget *w = box.findChild<QWidget *>(child);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
        if (child != "iconlabel")
            QCOMPARE(w->font().family(), QString("Calibri"));
    }

    // The first click disables the button. QAbstractButton::click does nothing on a disabled
    // button, so the second click cannot emit and the spy counts exactly one cancelpushed.
    void cancelDisablesItselfAndEmitsOnce() {
        DownloadInfoBox box(nullptr, "song.mp4");
        QSignalSpy spy(&box, &DownloadInfoBox::cancelpushed);
        auto *button = box.findChild<QPushButton *>("cancelbutton");
        QCOMPARE(button->text(), QString("Cancel"));
        QVERIFY(button->isEnabled());
        button->click();
        QVERIFY(!button->isEnabled());
        button->click();
        QCOMPARE(spy.size(), 1);
    }

    // disablecancel turns the button off from code without emitting cancelpushed, and a later
    // click cannot emit either.
    void disablecancelDoesNotEmit() {
        DownloadInfoBox box(nullptr, "song.mp4");
        QSignalSpy spy(&box, &DownloadInfoBox::cancelpushed);
        box.disablecancel();
        auto *button = box.findChild<QPushButton *>("cancelbutton");
        QVERIFY(!button->isEnabled());
        button->click();
        QCOMPARE(spy.size(), 0);
    }
};

// Picks the offscreen platform unless the environment already names one, so no display is needed;
// widgets require a QApplication, and qExec gets argc and argv so QtTest's command-line options
// apply.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDownloadInfoBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadinfobox.moc"
