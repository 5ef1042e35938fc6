#include "OutputName.h"

#include <QtTest>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {
using R = ConversionResult;

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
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
};

void TestOutputFile::namedOnlyWhenComplete() {
    QTemporaryDir dir;
    const QString song = dir.filePath("song.m4a");
    std::string path = QFile::encodeName(song).toStdString();
    const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
        sink.write("music", 5);
        // While it is written, the file has only its temporary name.
        return QFile::exists(song) || !QFile::exists(song + ".part") ? R::InputUnreadable
                                                                     : R::Written;
    });
    QCOMPARE(result, R::Written);
    QCOMPARE(QFile::decodeName(path.c_str()), song);
    QCOMPARE(readAll(song), QByteArray("music"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"song.m4a"});
}

void TestOutputFile::nameTakenMeanwhile() {
    QTemporaryDir dir;
    const QString song = dir.filePath("song.m4a");
    std::string path = QFile::encodeName(song).toStdString();
    const R result = OutputName::writeFree(path, [&](ByteSink &sink) {
        // Another program takes the name while the conversion runs.
        writeFile(song, "theirs");
        writeFile(dir.filePath("song(1).m4a"), "theirs too");
        sink.write("mine", 4);
        return R::Written;
    });
    QCOMPARE(result, R::Written);
    QCOMPARE(QFile::decodeName(path.c_str()), dir.filePath("song(2).m4a"));
    QCOMPARE(readAll(song), QByteArray("theirs"));
    QCOMPARE(readAll(dir.filePath("song(1).m4a")), QByteArray("theirs too"));
    QCOMPARE(readAll(dir.filePath("song(2).m4a")), QByteArray("mine"));
    QVERIFY(!QFile::exists(song + ".part"));
}

void TestOutputFile::failedConversionLeavesNothing() {
    QTemporaryDir dir;
    std::string path = QFile::encodeName(dir.filePath("song.m4a")).toStdString();
    const R result = OutputName::writeFree(path, [](ByteSink &sink) {
        sink.write("half", 4);
        return R::InputUnreadable;
    });
    QCOMPARE(result, R::InputUnreadable);
    QVERIFY(path.empty());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestOutputFile::killedConversionLeavesNoMusicFile() {
#ifdef _WIN32
    QSKIP("kills a child process the POSIX way");
#else
    QTemporaryDir dir;
    const QByteArray song = QFile::encodeName(dir.filePath("song.m4a"));
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::string path = song.toStdString();
        OutputName::writeFree(path, [](ByteSink &sink) {
            sink.write("half a song", 11);
            raise(SIGKILL);
            return R::Written;
        });
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(!QFile::exists(dir.filePath("song.m4a")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"song.m4a.part"});
#endif
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
