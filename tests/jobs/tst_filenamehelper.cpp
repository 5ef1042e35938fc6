/*
 * Data-driven Qt tests of how FileNameHelper names downloaded files on disk and how ArtistTitle
 * splits a file name into artist and title. Each _data slot fills a table and QtTest runs its
 * partner slot once per row, which reads the columns by name with QFETCH. makeOutputName first
 * creates the row's existing entries in a fresh temporary directory, then lets the helper rewrite
 * a path in place, so every collision rule is checked against a real file system. streamFile
 * builds the name for a title, proves the file and its ".part" twin can be created, and then
 * passes it through makeOutputName and through a second streamFile call. splitArtistTitle maps an
 * empty optional result to the text "unset" so both outcomes compare as strings.
 */
#include "ArtistTitle.h"
#include "FileNameHelper.h"

#include <QtTest>

class TestFileNameHelper : public QObject {
    Q_OBJECT

private slots:
    void makeOutputName_data();
    void makeOutputName();
    void streamFile_data();
    void streamFile();
    void splitArtistTitle_data();
    void splitArtistTitle();

private:
    // One helper serves every row of every test slot in this object.
    FileNameHelper helper;
};

// Columns: names already present, relative to the temporary directory; the input path; whether
// ".mp4" may stay; and the path the helper must leave. A taken name gets "(n)" before its
// extension, where n is one past a trailing numeric counter already in the name, or 1 when there
// is none.
void TestFileNameHelper::makeOutputName_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("keepMp4");
    QTest::addColumn<QString>("expected");

    // Rows with nothing on disk beforehand use this empty list.
    const QStringList none;
    // data.txt and data(1).txt are both taken, so the count goes to 2; a ".txt" extension is kept
    // as it is.
    QTest::newRow("page file taken twice")
        << QStringList{"data.txt", "data(1).txt"} << "data.txt" << false << "data(2).txt";
    QTest::newRow("page file free") << none << "data.txt" << false << "data.txt";
    // A name with no extension gets ".mp4" even when keepMp4 is false; only an existing ".mp4" is
    // turned into ".m4a".
    QTest::newRow("title without extension") << none << "Clip" << false << "Clip.mp4";
    QTest::newRow("mp4 becomes m4a") << none << "Clip.mp4" << false << "Clip.m4a";
    QTest::newRow("mp4 kept for video") << none << "Clip.mp4" << true << "Clip.mp4";
    // The text after the dot in "Mr. Smith" is not taken for an extension, so ".mp4" is appended.
    QTest::newRow("dot inside a title") << none << "Mr. Smith" << true << "Mr. Smith.mp4";
    QTest::newRow("three characters after the dot") << none << "a.xmp4" << false << "a.m4a4";
    // The converted name Song.m4a is taken, so the first free counted name is Song(1).m4a.
    QTest::newRow("counted") << QStringList{"Song.m4a"} << "Song.mp4" << false << "Song(1).m4a";
    QTest::newRow("counted on") << QStringList{"Song.m4a", "Song(1).m4a"} << "Song.mp4" << false
                                << "Song(2).m4a";
    QTest::newRow("video counted") << QStringList{"Song.mp4"} << "Song" << true << "Song(1).mp4";
    // A trailing "(9)" is read as the counter and raised to 10, instead of a second "(1)" being
    // added.
    QTest::newRow("nine to ten") << QStringList{"Song(9).m4a"} << "Song(9).mp4" << false
                                 << "Song(10).m4a";
    // "(a)" is not a number, so it stays part of the name and a new counter is appended.
    QTest::newRow("text in parentheses")
        << QStringList{"Song(a).m4a"} << "Song(a).mp4" << false << "Song(a)(1).m4a";
    // Counted by the one rule of downloads, part files and conversions.
    QTest::newRow("empty parentheses")
        << QStringList{"Song().m4a"} << "Song().mp4" << false << "Song(1).m4a";
    // 2147483647 plus one gives 2147483648, so the counter must go past the 32-bit int maximum
    // without wrapping.
    QTest::newRow("count at the int limit")
        << QStringList{"S(2147483647).m4a"} << "S(2147483647).mp4" << false << "S(2147483648).m4a";

    // Dots and parentheses of folder names are not the file's.
    QTest::newRow("dotted folder, video")
        << none << "Clips.mp4s/Song" << true << "Clips.mp4s/Song.mp4";
    // Even without keepMp4 the bare name gets ".mp4"; the ".mp4s" of the folder is never read as
    // the file's extension.
    QTest::newRow("dotted folder, music")
        << none << "Clips.mp4s/Song" << false << "Clips.mp4s/Song.mp4";
    // Only "song.mp4" is renamed, and the counter goes before ".m4a" in the file name, not after
    // the dot of "my.music".
    QTest::newRow("dotted folder, counted")
        << QStringList{"my.music/song.m4a"} << "my.music/song.mp4" << false
        << "my.music/song(1).m4a";
    QTest::newRow("txt folder") << none << "notes.txt/data" << false << "notes.txt/data.mp4";
    // The "(old)" of the folder is not a counter; the count comes from Song(1).m4a in that folder.
    QTest::newRow("folder with parentheses")
        << QStringList{"Music (old)/Song.m4a", "Music (old)/Song(1).m4a"} << "Music (old)/Song.mp4"
        << false << "Music (old)/Song(2).m4a";
    // The folder's "(3)" stays as it is; the file itself had no counter, so it gets (1).
    QTest::newRow("folder with a number in parentheses")
        << QStringList{"Take (3)/data.txt"} << "Take (3)/data.txt" << false
        << "Take (3)/data(1).txt";
    // A backslash also ends the folder part, so ".mp4s" again belongs to the folder.
    QTest::newRow("backslash separates too")
        << none << "Clips.mp4s\\Song" << false << "Clips.mp4s\\Song.mp4";

    // Whatever is on disk under a name takes it: "link:" makes a dangling link, a
    // trailing "/" a folder.
    QTest::newRow("download in flight")
        << QStringList{"Song.m4a.part"} << "Song.mp4" << false << "Song(1).m4a";
    // A symbolic link whose target does not exist still occupies Song.mp4, so the name moves on to
    // (1).
    QTest::newRow("dangling link")
        << QStringList{"link:Song.mp4"} << "Song" << true << "Song(1).mp4";
    QTest::newRow("folder of that name")
        << QStringList{"Song.mp4/"} << "Song" << true << "Song(1).mp4";
    // A counter of 0 is raised to 1 like any other number.
    QTest::newRow("counter zero") << QStringList{"Song(0).m4a"} << "Song(0).mp4" << false
                                  << "Song(1).m4a";
    // A parenthesised word at the start is not a counter; only the end of the name is counted.
    QTest::newRow("counter after a bracketed start")
        << QStringList{"(Live) Song.mp4", "(Live) Song(1).mp4"} << "(Live) Song" << true
        << "(Live) Song(2).mp4";

    // 255 bytes of UTF-8 at most with ".part" while it downloads, cut between characters,
    // room kept for the counter.
    const QString cjk84(84, QChar(0x6B4C));
    // 300 bytes are cut to 246, so 246 + 4 bytes of ".mp4" = 250, and 250 + 5 bytes of ".part" =
    // 255.
    QTest::newRow("long latin name")
        << none << QString(300, 'a') << true << QString(246, 'a') + ".mp4";
    // Each of these characters is 3 bytes in UTF-8, so 84 of them are 252 bytes; 82 of them (246
    // bytes) plus ".mp4" make 250.
    QTest::newRow("84 CJK characters") << none << cjk84 << true << cjk84.left(82) + ".mp4";
    // With the 82-character name taken, one more character (3 bytes) is dropped so that "(1)"
    // still fits within 250 bytes.
    QTest::newRow("84 CJK characters, counted")
        << QStringList{cjk84.left(82) + ".mp4"} << cjk84 << true << cjk84.left(81) + "(1).mp4";
    // Each emoji is 4 bytes in UTF-8 and two UTF-16 units; 244 + 4 = 248 already passes 246, so
    // the cut drops both emoji whole rather than half of one.
    QTest::newRow("no half emoji")
        << none << QString(244, 'a') + "🎵🎵" << true << QString(244, 'a') + ".mp4";
    // The 246-byte cut ends just after the space, and that trailing space is then dropped, leaving
    // the 245 letters.
    QTest::newRow("no trailing space after the cut")
        << none << QString(245, 'a') + " b" + QString(10, 'c') << true
        << QString(245, 'a') + ".mp4";
}

// Runs one row: builds the files of the row, calls the helper, and compares against the expected
// path under the same directory.
void TestFileNameHelper::makeOutputName() {
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QFETCH(bool, keepMp4);
    QFETCH(QString, expected);

    // The directory and everything created in it are removed when this row ends, so rows never see
    // each other's files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.path() + "/";
    for (const QString &name : existing) {
        // A "link:" entry becomes a symbolic link named after the rest of the entry (mid(5) drops
        // the prefix), pointing to a "nowhere" that is never created.
        if (name.startsWith("link:")) {
            QVERIFY(QFile::link(base + "nowhere", base + name.mid(5)));
            continue;
        }
        // Parent folders such as "Music (old)" must exist before the file can be opened; for a
        // name ending in '/', this path is the folder itself.
        QVERIFY(QDir().mkpath(QFileInfo(base + name).path()));
        if (name.endsWith('/'))
            continue;
        QFile file(base + name);
        // Opening for writing creates an empty file; it is closed when file goes out of scope.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The helper edits the string in place, so it starts as the full path and is compared with the
    // full expected path.
    QString result = base + path;
    helper.makeOutputName(result, keepMp4);
    QCOMPARE(result, base + expected);
}

// Columns: the title given to streamFile, the file name it must return inside the folder, and the
// name makeOutputName gives that file for music.
void TestFileNameHelper::streamFile_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("music");

    // The title's own dots are part of the name; the stream is always ".mp4".
    QTest::newRow("plain") << "Band - Song"
                           << "Band - Song.mp4"
                           << "Band - Song.m4a";
    QTest::newRow("text file name") << "notes.txt"
                                    << "notes.txt.mp4"
                                    << "notes.txt.m4a";
    QTest::newRow("video file name") << "clip.mp4"
                                     << "clip.mp4.mp4"
                                     << "clip.mp4.m4a";
    QTest::newRow("music file name") << "clip.m4a"
                                     << "clip.m4a.mp4"
                                     << "clip.m4a.m4a";
    QTest::newRow("dot inside") << "Mr. Smith"
                                << "Mr. Smith.mp4"
                                << "Mr. Smith.m4a";
    // Nothing to name the file after: the video's id.
    QTest::newRow("empty") << ""
                           << "dQw4w9WgXcQ.mp4"
                           << "dQw4w9WgXcQ.m4a";
    // Titles made only of dots leave nothing to name the file after, so the id passed in is used,
    // as for the empty title.
    QTest::newRow("one dot") << "."
                             << "dQw4w9WgXcQ.mp4"
                             << "dQw4w9WgXcQ.m4a";
    QTest::newRow("two dots") << ".."
                              << "dQw4w9WgXcQ.mp4"
                              << "dQw4w9WgXcQ.m4a";
    QTest::newRow("three dots") << "..."
                                << "dQw4w9WgXcQ.mp4"
                                << "dQw4w9WgXcQ.m4a";
    const QString cjk84(84, QChar(0x6B4C));
    QTest::newRow("84 CJK characters")
        << cjk84 << cjk84.left(82) + ".mp4" << cjk84.left(82) + ".m4a";

    // Names that hide, reorder or mislead, or that Windows will not take.
    QTest::newRow("leading dot") << ".hidden"
                                 << "hidden.mp4"
                                 << "hidden.m4a";
    QTest::newRow("dots around") << "...Song..."
                                 << "Song.mp4"
                                 << "Song.m4a";
    // The override character is removed, so the name shows its characters in stored order and
    // ".exe" stays inside the title, before ".mp4".
    QTest::newRow("right-to-left override") << "abc\u202Egpj.exe"
                                            << "abcgpj.exe.mp4"
                                            << "abcgpj.exe.m4a";
    QTest::newRow("isolates and embeddings") << "\u2066a\u2069\u202Ab\u202C\u2067c\u2068d"
                                             << "abcd.mp4"
                                             << "abcd.m4a";
    QTest::newRow("zero-width characters") << "a\u200Bb\u200Cc\u200Dd\u2060e\uFEFFf"
                                           << "abcdef.mp4"
                                           << "abcdef.m4a";
    QTest::newRow("line and paragraph separators") << "one\u2028two\u2029three"
                                                   << "onetwothree.mp4"
                                                   << "onetwothree.m4a";
    // After the invisible characters and the lone dot go, nothing is left, so the id is used.
    QTest::newRow("nothing visible") << "\u202E\u200B.\u2029"
                                     << "dQw4w9WgXcQ.mp4"
                                     << "dQw4w9WgXcQ.m4a";
    // Trailing dots and spaces are stripped until the last visible character.
    QTest::newRow("trailing dots and spaces") << "Song . . "
                                              << "Song.mp4"
                                              << "Song.m4a";
    // A reserved device name gets "_" appended to that word; case does not matter, as the next row
    // shows.
    QTest::newRow("device name") << "CON"
                                 << "CON_.mp4"
                                 << "CON_.m4a";
    QTest::newRow("device name, any case") << "nul"
                                           << "nul_.mp4"
                                           << "nul_.m4a";
    // The underscore goes right after the device word, before the rest of the title.
    QTest::newRow("device name with extension") << "Aux.txt"
                                                << "Aux_.txt.mp4"
                                                << "Aux_.txt.m4a";
    // The trailing dot is stripped first, which leaves the device word "prn".
    QTest::newRow("device name, trailing dot") << "prn."
                                               << "prn_.mp4"
                                               << "prn_.m4a";
    QTest::newRow("numbered device") << "com1"
                                     << "com1_.mp4"
                                     << "com1_.m4a";
    // A space after the device word does not stop the match; the underscore goes before the space.
    QTest::newRow("numbered device, space") << "LPT9 .live"
                                            << "LPT9_ .live.mp4"
                                            << "LPT9_ .live.m4a";
    // Only the digits 1 to 9 make a numbered device, so COM10 and COM0 stay as they are.
    QTest::newRow("not a device: COM10") << "COM10"
                                         << "COM10.mp4"
                                         << "COM10.m4a";
    QTest::newRow("not a device: COM0") << "COM0"
                                        << "COM0.mp4"
                                        << "COM0.m4a";
    QTest::newRow("not a device: longer word") << "Console"
                                               << "Console.mp4"
                                               << "Console.m4a";
}

// Runs one row against an empty temporary folder, with the same id for every call.
void TestFileNameHelper::streamFile() {
    QFETCH(QString, title);
    QFETCH(QString, stream);
    QFETCH(QString, music);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";

    const QString path = helper.streamFile(folder, title, "dQw4w9WgXcQ");
    QCOMPARE(path, folder + stream);
    // The name is one the file system takes, also while it downloads.
    QFile part(path + ".part");
    // The ".part" file is removed at once: any entry on disk takes a name, so it would change what
    // the later calls return.
    QVERIFY2(part.open(QIODevice::WriteOnly), qPrintable(part.errorString()));
    part.remove();
    // The empty stream file stays on disk; the second streamFile call must find it taken.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.close();

    QString musicPath = path;
    // Only the ".mp4" file exists, so the ".m4a" name is free and no counter is added.
    helper.makeOutputName(musicPath, false);
    QCOMPARE(musicPath, folder + music);

    // A second download of the same video is counted, not overwritten.
    const QString second = helper.streamFile(folder, title, "dQw4w9WgXcQ");
    QVERIFY2(second.endsWith("(1).mp4") && second != path, qPrintable(second));
    // The name without the folder must stay within 250 UTF-8 bytes, so adding ".part" still fits
    // 255.
    QVERIFY(second.toUtf8().size() - folder.toUtf8().size() <= 250);
}

// Columns: the file name and the expected artist and title, with "unset" in both when no split is
// found. An extension must be three characters, and one space on each side of the separator is
// dropped.
void TestFileNameHelper::splitArtistTitle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");

    const QString unset = "unset";
    QTest::newRow("full path") << "C:/Music/Band - Song.m4a"
                               << "Band"
                               << "Song";
    QTest::newRow("backslash path") << "C:\\Music\\Band - Song.flv"
                                    << "Band"
                                    << "Song";
    QTest::newRow("space after dash only") << "Artist- Title.mp4"
                                           << "Artist"
                                           << "Title";
    QTest::newRow("space before dash only") << "Artist -Title.mp4"
                                            << "Artist"
                                            << "Title";
    QTest::newRow("no spaces") << "Artist-Title.mp4"
                               << "Artist"
                               << "Title";
    // Only one space on each side is removed, so the extra spaces stay in both parts.
    QTest::newRow("one space left out each side") << "A  -  B.m4a"
                                                  << "A "
                                                  << " B";
    // An empty title is accepted, but an empty artist is not (see "separator first").
    QTest::newRow("empty title") << "Band -.m4a"
                                 << "Band"
                                 << "";
    QTest::newRow("other scripts") << "/музика/Гурт - Пісня.m4a"
                                   << "Гурт"
                                   << "Пісня";
    // Dashes in folders are ignored; the file name itself has none.
    QTest::newRow("dash in a folder only") << "/my-music/Song.m4a" << unset << unset;
    QTest::newRow("mixed separators") << "C:\\My-Music/Band - Song.m4a"
                                      << "Band"
                                      << "Song";
    // The first spaced dash splits the name; the rest stays whole in the title.
    QTest::newRow("title with a separator") << "A - B - Live.m4a"
                                            << "A"
                                            << "B - Live";
    // A spaced dash is present, so the hyphen without spaces stays inside the artist.
    QTest::newRow("hyphen in the artist") << "Jay-Z - Empire State.mp4"
                                          << "Jay-Z"
                                          << "Empire State";
    QTest::newRow("hyphen in artist and title") << "AC-DC - Thunder-struck.flv"
                                                << "AC-DC"
                                                << "Thunder-struck";
    QTest::newRow("en dash") << "Band \u2013 Song.m4a"
                             << "Band"
                             << "Song";
    // The bare en dash splits the name, so the hyphen stays in the title.
    QTest::newRow("bare en dash") << "Band\u2013Song-Live.m4a"
                                  << "Band"
                                  << "Song-Live";
    QTest::newRow("separator first") << " - Song.m4a" << unset << unset;
    // A counter written directly after the title is dropped from the title.
    QTest::newRow("unique counter dropped") << "Artist - Song(1).m4a"
                                            << "Artist"
                                            << "Song";
    QTest::newRow("counter of many") << "C:/x/Artist - Song(12).m4a"
                                     << "Artist"
                                     << "Song";
    // A space before the parentheses makes them part of the title.
    QTest::newRow("parenthesised number after a space kept") << "Band - Symphony (5).m4a"
                                                             << "Band"
                                                             << "Symphony (5)";
    QTest::newRow("one hyphen, no spaces") << "my-holiday.mp4"
                                           << "my"
                                           << "holiday";
    // With no spaced dash, only a single bare hyphen splits; two make the split ambiguous.
    QTest::newRow("two bare hyphens") << "Band-Song-Live.m4a" << unset << unset;
    QTest::newRow("dash first") << "-Song.m4a" << unset << unset;
    QTest::newRow("four-letter extension") << "Band - Song.flac" << unset << unset;
    QTest::newRow("no extension") << "Band - Song" << unset << unset;
    QTest::newRow("dash in the extension") << "Song.a-b" << unset << unset;
}

// toStdString hands UTF-8 to the parser, which the "other scripts" row depends on.
void TestFileNameHelper::splitArtistTitle() {
    QFETCH(QString, name);
    QFETCH(QString, artist);
    QFETCH(QString, title);

    const std::optional<ArtistTitle> tags = ArtistTitle::fromFileName(name.toStdString());
    QCOMPARE(tags ? QString::fromStdString(tags->artist) : QString("unset"), artist);
    QCOMPARE(tags ? QString::fromStdString(tags->title) : QString("unset"), title);
}

// Builds a main that runs these slots with a QCoreApplication and no GUI; the .moc include gives
// this file the meta-object code for its Q_OBJECT class.
QTEST_GUILESS_MAIN(TestFileNameHelper)
#include "tst_filenamehelper.moc"
