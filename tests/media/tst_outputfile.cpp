/*
 * Tests OutputName::writeFree, which hands a conversion a ByteSink over a temporary NAME.part file
 * and gives the finished file its final name only when the callback returns Written. The callback
 * runs while the temporary file exists, so each test inspects the folder, writes competing files
 * or starts a second conversion from inside it. The path argument carries the requested name in
 * and the name used, or an empty string, back out. Forked children that are killed or signalled
 * cover conversions that die mid-write. Taken names, folders, links and names near 255 bytes check
 * how a free name is chosen.
 */
#include "OutputName.h"

#include <QtTest>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {
using R = ConversionResult;

// Empty when the file cannot be opened, so a missing file compares unequal to any expected
// content.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY returns only from this helper, but it still records the failure in the running
// test.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists files, folders and, through QDir::System, dangling links, sorted by name, so listings
// compare as exact lists.
QStringList filesIn(const QString &dir) {
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// What is in a folder before a conversion: "NAME" a file holding "theirs", "NAME/" a
// folder, "NAME->TARGET" a link.
void makeEntries(const QDir &dir, const QStringList &entries) {
    // For example, {"victim", "song.m4a.part->victim"} makes a file named victim and a link
    // song.m4a.part that points at it.
    for (const QString &entry : entries) {
        if (entry.endsWith('/')) {
            QVERIFY(dir.mkdir(entry.chopped(1)));
        } else if (entry.contains("->")) {
            const QStringList parts = entry.split("->");
            // QFile::link takes the target first and the link's own name second.
            QVERIFY(QFile::link(parts[1], dir.filePath(parts[0])));
        } else {
            writeFile(dir.filePath(entry), "theirs");
        }
    }
}
} // namespace

// A music file is written under a temporary name and named only when complete, never
// replacing a file.
class TestOutputFile : public QObject {
    Q_OBJECT

private slots:
    void namedOnlyWhenComplete();
    void nameTakenMeanwhile();
    void failedConversionLeavesNothing();
    void killedConversionLeavesNoMusicFile();
    void reservesItsOwnName_data();
    void reservesItsOwnName();
    void twoAtOnce_data();
    void twoAtOnce();
    void interruptRemovesTheTemporaryFile_data();
    void interruptRemovesTheTemporaryFile();
    void longNames_data();
    void longNames();
};

void TestOutputFile::namedOnlyWhenComplete() {
    QTemporaryDir dir;
    const QString song = dir.filePath("song.m4a");
    std::string path = QFile::encodeName(song).toStdString();
    // The callback's return value is the probe: any wrong state of the folder comes back as
    // InputUnreadable instead of Written.
    const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
        sink.write("music", 5);
        // While it is written, the file has only its temporary name.
        return QFile::exists(song) || !QFile::exists(song + ".part") ? R::InputUnreadable
                                                                     : R::Written;
    });
    // writeFree passes the callback's result through and leaves the final name in path.
    QCOMPARE(result, R::Written);
    QCOMPARE(QFile::decodeName(path.c_str()), song);
    QCOMPARE(readAll(song), QByteArray("music"));
    // Only the final name remains; the .part file is gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"song.m4a"});
}

void TestOutputFile::nameTakenMeanwhile() {
    QTemporaryDir dir;
    const QString song = dir.filePath("song.m4a");
    std::string path = QFile::encodeName(song).toStdString();
    // Both the plain name and the first numbered one are taken during the write, yet the result
    // avoids them, so the final name is chosen when the write ends.
    const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
        // Another program takes the name while the conversion runs.
        writeFile(song, "theirs");
        writeFile(dir.filePath("song(1).m4a"), "theirs too");
        sink.write("mine", 4);
        return R::Written;
    });
    QCOMPARE(result, R::Written);
    // song.m4a and song(1).m4a are taken by then, so the next number is used.
    QCOMPARE(QFile::decodeName(path.c_str()), dir.filePath("song(2).m4a"));
    QCOMPARE(readAll(song), QByteArray("theirs"));
    QCOMPARE(readAll(dir.filePath("song(1).m4a")), QByteArray("theirs too"));
    QCOMPARE(readAll(dir.filePath("song(2).m4a")), QByteArray("mine"));
    QVERIFY(!QFile::exists(song + ".part"));
}

void TestOutputFile::failedConversionLeavesNothing() {
    QTemporaryDir dir;
    std::string path = QFile::encodeName(dir.filePath("song.m4a")).toStdString();
    // Any result other than Written discards the partial bytes.
    const R result = OutputName::writeFree(path, [](ByteSink &sink) {
        sink.write("half", 4);
        return R::InputUnreadable;
    });
    QCOMPARE(result, R::InputUnreadable);
    // A failed conversion clears path, so callers never get a name for a file that does not exist.
    QVERIFY(path.empty());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestOutputFile::killedConversionLeavesNoMusicFile() {
#ifdef _WIN32
    QSKIP("kills a child process the POSIX way");
#else
    QTemporaryDir dir;
    const QByteArray song = QFile::encodeName(dir.filePath("song.m4a"));
    // The conversion runs in a child so that SIGKILL, which no handler can catch, ends it without
    // any cleanup.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::string path = song.toStdString();
        OutputName::writeFree(path, [](ByteSink &sink) {
            sink.write("half a song", 11);
            raise(SIGKILL);
            return R::Written;
        });
        // _exit keeps the child from returning into the test framework's code.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    // Killed mid-write, the work stays under its temporary name, and no file with the final name
    // appears.
    QVERIFY(!QFile::exists(dir.filePath("song.m4a")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"song.m4a.part"});
#endif
}

// present lists what is in the folder beforehand, in makeEntries' notation. temporary is the name
// expected during the write and written is the final one.
void TestOutputFile::reservesItsOwnName_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QString>("written");

    QTest::newRow("nothing there") << QStringList{} << "song.m4a.part"
                                   << "song.m4a";
    // Left by a conversion that was killed, or another one's still being written.
    QTest::newRow("temporary file there") << QStringList{"song.m4a.part"} << "song(1).m4a.part"
                                          << "song(1).m4a";
    QTest::newRow("music file there") << QStringList{"song.m4a"} << "song(1).m4a.part"
                                      << "song(1).m4a";
    QTest::newRow("folder of that name") << QStringList{"song.m4a/"} << "song(1).m4a.part"
                                         << "song(1).m4a";
    QTest::newRow("music file and next temporary file")
        << QStringList{"song.m4a", "song(1).m4a.part"} << "song(2).m4a.part"
        << "song(2).m4a";
#ifndef _WIN32
    // A link is never followed: the file it names keeps its bytes, a missing one stays so.
    QTest::newRow("link as temporary file")
        << QStringList{"victim", "song.m4a.part->victim"} << "song(1).m4a.part"
        << "song(1).m4a";
    QTest::newRow("dangling link as temporary file")
        << QStringList{"song.m4a.part->nowhere"} << "song(1).m4a.part"
        << "song(1).m4a";
    QTest::newRow("dangling link as music file")
        << QStringList{"song.m4a->nowhere"} << "song(1).m4a.part"
        << "song(1).m4a";
#endif
}

void TestOutputFile::reservesItsOwnName() {
    QFETCH(QStringList, present);
    QFETCH(QString, temporary);
    QFETCH(QString, written);

    QTemporaryDir dir;
    makeEntries(QDir(dir.path()), present);
    const QStringList before = filesIn(dir.path());
    std::string path = QFile::encodeName(dir.filePath("song.m4a")).toStdString();
    QStringList during;
    const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
        // Taken inside the callback, while the temporary file exists; it must equal the earlier
        // listing plus that one name.
        during = filesIn(dir.path());
        return sink.write("mine", 4) ? R::Written : R::OutputUnwritable;
    });
    QCOMPARE(result, R::Written);
    QStringList expectedDuring = before + QStringList{temporary};
    expectedDuring.sort();
    QCOMPARE(during, expectedDuring);
    QCOMPARE(QFile::decodeName(path.c_str()), dir.filePath(written));
    QCOMPARE(readAll(dir.filePath(written)), QByteArray("mine"));
    // Afterwards the temporary name is replaced by the final one, and nothing else in the folder
    // has changed.
    QStringList after = before + QStringList{written};
    after.sort();
    QCOMPARE(filesIn(dir.path()), after);
    for (const QString &entry : present) {
        // The part after "->" is a link's target, so a file behind a link is checked as well.
        // Folders and the missing target are skipped.
        const QString name = entry.section("->", -1);
        if (!name.endsWith('/') && name != "nowhere")
            QCOMPARE(readAll(dir.filePath(name)), QByteArray("theirs"));
    }
    // Writing through a dangling link would create nowhere, so it must still be absent.
    QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
}

// Two conversions to one name, the second started while the first is written: each has a
// temporary file of its own and a music file of its own.
void TestOutputFile::twoAtOnce_data() {
    QTest::addColumn<bool>("twoProcesses");
    QTest::newRow("in one process") << false;
#ifndef _WIN32
    QTest::newRow("in two processes") << true;
#endif
}

void TestOutputFile::twoAtOnce() {
    QFETCH(bool, twoProcesses);
    QTemporaryDir dir;
    const std::string song = QFile::encodeName(dir.filePath("song.m4a")).toStdString();
    // The second conversion asks for the same name while the first one's song.m4a.part exists, and
    // it must get song(1).m4a.part; its callback refuses otherwise. It returns its final path, or
    // an empty string on failure.
    const auto second = [&] {
        std::string path = song;
        const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
            const bool ownTemporary = QFileInfo::exists(dir.filePath("song(1).m4a.part"));
            return ownTemporary && sink.write("second", 6) ? R::Written : R::OutputUnwritable;
        });
        return result == R::Written ? path : std::string();
    };
    std::string path = song;
    std::string secondPath;
    const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
        // The first conversion writes "fir" before the second runs and "st" after it, so finding
        // "first" in song.m4a shows its temporary file was left alone meanwhile.
        if (!sink.write("fir", 3))
            return R::OutputUnwritable;
#ifndef _WIN32
        if (twoProcesses) {
            // The forked child holds a copy of the first conversion's state. _exit ends it without
            // destructors or exit handlers, and its exit status tells the parent whether the
            // second conversion landed on song(1).m4a.
            const pid_t child = fork();
            if (child == 0)
                _exit(second() == QFile::encodeName(dir.filePath("song(1).m4a")).toStdString() ? 0
                                                                                               : 1);
            int status = -1;
            waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                secondPath = QFile::encodeName(dir.filePath("song(1).m4a")).toStdString();
        }
#endif
        if (!twoProcesses)
            secondPath = second();
        return sink.write("st", 2) ? R::Written : R::OutputUnwritable;
    });
    QCOMPARE(result, R::Written);
    // The first conversion keeps song.m4a even though the second finished earlier: each keeps the
    // name it reserved.
    QCOMPARE(path, song);
    QCOMPARE(QFile::decodeName(secondPath.c_str()), dir.filePath("song(1).m4a"));
    QCOMPARE(readAll(dir.filePath("song.m4a")), QByteArray("first"));
    QCOMPARE(readAll(dir.filePath("song(1).m4a")), QByteArray("second"));
    // Neither conversion leaves a temporary file.
    QCOMPARE(filesIn(dir.path()), (QStringList{"song(1).m4a", "song.m4a"}));
}

// On Windows there are no rows, and the test skips.
void TestOutputFile::interruptRemovesTheTemporaryFile_data() {
    QTest::addColumn<int>("signal");
#ifndef _WIN32
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("terminated") << int(SIGTERM);
#endif
}

void TestOutputFile::interruptRemovesTheTemporaryFile() {
#ifdef _WIN32
    QSKIP("signals a child process the POSIX way");
#else
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QByteArray song = QFile::encodeName(dir.filePath("song.m4a"));
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The handler under test is installed only in the child, so the test process keeps its own
        // signal handling.
        OutputFile::removeTemporaryFilesOnInterrupt();
        std::string path = song.toStdString();
        OutputName::writeFree(path, [&](ByteSink &sink) {
            sink.write("half a song", 11);
            // The signal is raised only once the temporary file exists, so an empty folder
            // afterwards shows it was removed and not merely never made.
            if (QFileInfo::exists(dir.filePath("song.m4a.part")))
                raise(signal);
            return R::Written;
        });
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Ended by the signal, as without the handler.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QCOMPARE(filesIn(dir.path()), QStringList{});
#endif
}

// File names of up to 255 bytes are written, whatever the temporary name would add.
void TestOutputFile::longNames_data() {
    // Byte counts are in UTF-8. 246 a's plus ".m4a" make 250, and 255 with ".part", which fits.
    // 247 a's make 251, and 256 with ".part", one too many, so the temporary name must be
    // shortened.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("250 bytes") << QString(246, 'a') + ".m4a" << false;
    QTest::newRow("251 bytes") << QString(247, 'a') + ".m4a" << true;
    QTest::newRow("255 bytes") << QString(251, 'a') + ".m4a" << true;
    // Cut between characters, never inside one.
    QTest::newRow("255 bytes, two-byte characters") << QString(125, QChar(0xE9)) + "x.m4a" << true;
    // U+266B takes three bytes, so 83 of them, 249 bytes, plus "xx.m4a" make 255.
    QTest::newRow("255 bytes, three-byte characters")
        << QString(83, QChar(0x266B)) + "xx.m4a" << true;
}

void TestOutputFile::longNames() {
    QFETCH(QString, name);
    QFETCH(bool, shortened);
    // The final names themselves must fit; only the temporary names may need shortening.
    QCOMPARE(QFile::encodeName(name).size() <= 255, true);
    QTemporaryDir dir;
    std::string path = QFile::encodeName(dir.filePath(name)).toStdString();
    // Another long name that starts alike, written at the same time.
    QString other = name;
    // The character just before ".m4a" changes, the last a to z in the first rows. A shortened
    // temporary name that cut it off would then collide with the other one.
    other[other.size() - 5] = 'z';
    std::string otherPath = QFile::encodeName(dir.filePath(other)).toStdString();
    QStringList during;
    // The nested writeFree runs while the outer one's temporary file exists, so during lists both
    // temporary names at once.
    const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
        const R otherResult = OutputName::writeFree(otherPath, [&](ByteSink &otherSink) {
            during = filesIn(dir.path());
            return otherSink.write("other", 5) ? R::Written : R::OutputUnwritable;
        });
        return otherResult == R::Written && sink.write("long", 4) ? R::Written
                                                                  : R::OutputUnwritable;
    });
    QCOMPARE(result, R::Written);
    QCOMPARE(QFile::decodeName(path.c_str()), dir.filePath(name));
    QCOMPARE(QFile::decodeName(otherPath.c_str()), dir.filePath(other));
    QCOMPARE(readAll(dir.filePath(name)), QByteArray("long"));
    QCOMPARE(readAll(dir.filePath(other)), QByteArray("other"));
    QCOMPARE(filesIn(dir.path()).size(), 2);

    // Exactly two temporary names, one for each conversion, existed while both were being written.
    QCOMPARE(during.size(), 2);
    for (const QString &temporary : during) {
        const QByteArray bytes = QFile::encodeName(temporary);
        QVERIFY2(bytes.size() <= 255 && temporary.endsWith(".part"), bytes.constData());
        // Whole characters: the bytes read back as the same text.
        QCOMPARE(QFile::decodeName(bytes), temporary);
    }
    // An unshortened temporary name is the final name plus ".part". Shortened ones must still keep
    // the name's first 60 characters.
    if (!shortened)
        QVERIFY(during.contains(name + ".part"));
    else
        QVERIFY(during[0].left(60) == name.left(60) && during[1].left(60) == name.left(60));
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
