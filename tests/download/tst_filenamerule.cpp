/*
 * Checks, row by row, the name each taker gives a stem whose file already exists. Each row makes
 * that taken file in a fresh temporary folder. It then asks the download namer, the part-file
 * mover and both converters for a name, and expects the same next name from all four. The
 * converters get the stem without the folder, so their answers are compared without it.
 */
#include "FileNameHelper.h"
#include "FlvConverter.h"
#include "Mp4Converter.h"
#include "PartFile.h"

#include <QtTest>

// One numbering rule for a taken name, whoever takes it: a download naming its file, a
// finished download moving its part file into place, and a conversion naming its music file.
class TestFileNameRule : public QObject {
    Q_OBJECT

private slots:
    void nextName_data();
    void nextName();
};

void TestFileNameRule::nextName_data() {
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("next");

    QTest::newRow("plain") << "Song"
                           << "Song(1)";
    QTest::newRow("counted") << "Song(1)"
                             << "Song(2)";
    QTest::newRow("counted on") << "song(7)"
                                << "song(8)";
    QTest::newRow("carry") << "Song(9)"
                           << "Song(10)";
    QTest::newRow("no digits") << "Song()"
                               << "Song(1)";
    QTest::newRow("zero") << "Song(0)"
                          << "Song(1)";
    // The digits are read as a number, so leading zeros drop: 007 becomes 8.
    QTest::newRow("leading zeros") << "song(007)"
                                   << "song(8)";
    // The count is not bound by an integer's range: 23 nines carry into a 1 followed by 23 zeros.
    QTest::newRow("longer than any integer") << "s(99999999999999999999999)"
                                             << "s(100000000000000000000000)";
    // Only digits inside the final parentheses are counted; otherwise a fresh (1) goes after them.
    QTest::newRow("not a number") << "Song(a)"
                                  << "Song(a)(1)";
    QTest::newRow("number after a space") << "Take (3)"
                                          << "Take (4)";
    QTest::newRow("parentheses first") << "(Live) Song"
                                       << "(Live) Song(1)";
    QTest::newRow("dots in the name") << "Mr. Smith"
                                      << "Mr. Smith(1)";
    QTest::newRow("parentheses in a folder") << "Music (old)/Song"
                                             << "Music (old)/Song(1)";
    // Parentheses in a folder are left alone, so only the file's own stem is counted.
    QTest::newRow("number in a folder") << "dir(3)/song"
                                        << "dir(3)/song(1)";
}

void TestFileNameRule::nextName() {
    QFETCH(QString, stem);
    QFETCH(QString, next);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.path() + "/";
    // The stem may hold a folder, which must exist before the taken file can be made in it.
    QVERIFY(QDir().mkpath(QFileInfo(base + stem).path()));
    QFile taken(base + stem + ".mp4");
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();

    // A download whose name is taken.
    QString download = base + stem + ".mp4";
    FileNameHelper().makeOutputName(download, true);
    QCOMPARE(download, base + next + ".mp4");

    // A finished download whose final name was taken while it ran.
    QFile part(base + "video.part");
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write("video");
    part.close();
    QString reason;
    // The part file lands on the next free name, and an empty reason means the move went through.
    QCOMPARE(PartFile::moveIntoPlace(part.fileName(), base + stem + ".mp4", reason),
             base + next + ".mp4");
    QCOMPARE(reason, QString());

    // Conversions of both kinds.
    const std::string music = (stem + ".m4a").toStdString();
    // The converters get the name without the folder and must count it just as the other takers
    // do.
    QCOMPARE(QString::fromStdString(Mp4Converter::nextFreeName(music)), next + ".m4a");
    QCOMPARE(QString::fromStdString(FlvConverter::nextFreeName(music)), next + ".m4a");
}

QTEST_GUILESS_MAIN(TestFileNameRule)
#include "tst_filenamerule.moc"
