/*
 * Table test of OutputName::musicFileFor, which turns a path into that of its music file. The text
 * after the last dot of the file name becomes ".m4a", and a name without a dot simply gets ".m4a"
 * appended. Dots in folder names, behind either slash or backslash, are never touched. The call
 * takes and returns std::string, so each row converts both ways.
 */
#include "OutputName.h"

#include <QtTest>

class TestMediaPath : public QObject {
    Q_OBJECT

private slots:
    void musicFileFor_data();
    void musicFileFor();
};

void TestMediaPath::musicFileFor_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("extension replaced") << "C:/music/Artist - Title.mp4"
                                        << "C:/music/Artist - Title.m4a";
    QTest::newRow("dotted folder") << "C:/my.music/song.mp4"
                                   << "C:/my.music/song.m4a";
    QTest::newRow("dotted folder, no dot in the name") << "C:/my.music/song"
                                                       << "C:/my.music/song.m4a";
    QTest::newRow("backslashes") << "C:\\my.music\\song"
                                 << "C:\\my.music\\song.m4a";
    QTest::newRow("last dot of the name") << "/tmp/a.b.flv"
                                          << "/tmp/a.b.m4a";
    QTest::newRow("bare name") << "song"
                               << "song.m4a";
    // An empty path has no name to keep, so only the extension is left.
    QTest::newRow("empty path") << ""
                                << ".m4a";
}

void TestMediaPath::musicFileFor() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(OutputName::musicFileFor(input.toStdString())), expected);
}

QTEST_GUILESS_MAIN(TestMediaPath)
#include "tst_mediapath.moc"
