/*
 * Checks the read-ahead planner, and the readers and writers built on it, against a file of random
 * bytes. ReadAhead is tested on its own: how plan() merges, sorts, drops and cuts ranges, and how
 * due() releases them in a sliding window after start(). InputFile and BlockReader are tested to
 * return exactly the noise bytes, both with the page cache warm and after evict() has emptied it.
 * The assembler and the MP4 and FLV converters are tested to give the same output from warm and
 * cold input. initTestCase runs first: it writes noise.bin into the temporary directory and keeps
 * its bytes in data_, which every later comparison uses as the reference.
 */
#include "BlockReader.h"
#include "CountingSource.h"
#include "FfmpegTools.h"
#include "FlvConverter.h"
#include "InputFile.h"
#include "MemorySink.h"
#include "MemorySource.h"
#include "Mp4Converter.h"
#include "MusicFileAssembler.h"
#include "ReadAhead.h"

#include <QRandomGenerator>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
using Ranges = QList<QPair<quint64, quint64>>;

// Turns a test-data list of (offset, length) pairs into the ByteRange vector the code under test
// takes, keeping the same order.
std::vector<ByteRange> byteRanges(const Ranges &ranges) {
    std::vector<ByteRange> out;
    for (const auto &range : ranges)
        out.push_back({range.first, range.second});
    return out;
}

// The reverse of byteRanges, so QCOMPARE can compare a planner's answer as a Qt list and print it
// on failure.
Ranges pairs(const std::vector<ByteRange> &ranges) {
    Ranges out;
    for (const ByteRange &range : ranges)
        out.append({range.offset, range.length});
    return out;
}

// Drops the file from the page cache, so that the next reads have to wait for the disk.
bool evict(const QString &path) {
    // The file is opened read-only only to get a descriptor for the two calls below. A failed open
    // returns false, so a cold test fails instead of quietly running warm.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The flush comes first because pages still waiting to be written are not dropped by the
    // advice. Offset 0 with length 0 covers the whole file, and both calls must succeed for the
    // result to be true.
    const bool ok = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array. Some callers only want the side effect of
    // pulling the file into the page cache.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expectations are built from the planner's own constants, so the rows keep testing the same
// cases if those limits change.
constexpr quint64 gap = ReadAhead::mergeGap;
constexpr quint64 piece = ReadAhead::pieceLimit;
} // namespace

// QtTest runs initTestCase before the other slots, which run in declaration order. dir_ and data_
// are shared by every case, and the temporary directory, with noise.bin and any generated inputs,
// goes away with the object.
class TestReadAhead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstWindow_data();
    void firstWindow();
    void windowSlides_data();
    void windowSlides();
    void inputFileBytes_data();
    void inputFileBytes();
    void blockReaderBytes_data();
    void blockReaderBytes();
    void blockReaderWalk();
    void inputFileInOrder();
    void assemblerCopiesRanges_data();
    void assemblerCopiesRanges();
    void convertersFromColdFile_data();
    void convertersFromColdFile();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QByteArray data_;
};

void TestReadAhead::initTestCase() {
    QVERIFY(dir_.isValid());
    // Three and a half pieces of noise, so that ranges can cross piece boundaries.
    data_.resize(qsizetype(3 * piece + piece / 2 + 123));
    // A fixed seed gives the same noise on every run, so a failing range reproduces.
    QRandomGenerator generator(7);
    for (char &byte : data_)
        byte = char(generator.generate());
    QFile file(path("noise.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write would leave later tests reading a file smaller than data_. The file is closed
    // at the end of scope, before any test opens it.
    QCOMPARE(file.write(data_), data_.size());
}

// Each row pairs a plan with the ranges the first due(0) after start() should return. Ranges join
// when the hole between them is at most mergeGap bytes: after {0,100}, a range starting at 100+gap
// merges into {0,110+gap}, while one starting a byte later stays apart. In "merged then cut" the
// 20-byte hole joins both ranges into {0,piece+110}, which is then cut at piece into {0,piece} and
// {piece,110}.
void TestReadAhead::firstWindow_data() {
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("adjacent") << Ranges{{0, 100}, {100, 50}} << Ranges{{0, 150}};
    QTest::newRow("gap at the limit")
        << Ranges{{0, 100}, {100 + gap, 10}} << Ranges{{0, 110 + gap}};
    QTest::newRow("gap past the limit")
        << Ranges{{0, 100}, {101 + gap, 10}} << Ranges{{0, 100}, {101 + gap, 10}};
    // The row expects a single range up to 2005, so it relies on the 1000-byte hole after {0,1000}
    // being within mergeGap; the contained {100,10} simply vanishes.
    QTest::newRow("contained") << Ranges{{0, 1000}, {100, 10}, {2000, 5}} << Ranges{{0, 2005}};
    QTest::newRow("out of order") << Ranges{{5 * piece, 10}, {0, 10}}
                                  << Ranges{{0, 10}, {5 * piece, 10}};
    // Zero-length ranges are dropped, however far apart they are, leaving nothing to announce.
    QTest::newRow("empty ranges") << Ranges{{0, 0}, {10 * piece, 0}} << Ranges{};
    // A long range is cut into pieceLimit-sized pieces counted from its own start, not from file
    // offset 0.
    QTest::newRow("long range in pieces")
        << Ranges{{7, 2 * piece + piece / 2}}
        << Ranges{{7, piece}, {7 + piece, piece}, {7 + 2 * piece, piece / 2}};
    QTest::newRow("merged then cut")
        << Ranges{{0, piece - 10}, {piece + 10, 100}} << Ranges{{0, piece}, {piece, 110}};
}

// A plan stays idle until start(). Once started, due(0) hands over the whole first window, which
// here covers every row's plan, and a second call returns nothing because each piece is announced
// only once. Calling plan() again resets to idle.
void TestReadAhead::firstWindow() {
    QFETCH(Ranges, ranges);
    QFETCH(Ranges, expected);
    ReadAhead readAhead;
    readAhead.plan(byteRanges(ranges));
    // Idle until a read has waited for the disk.
    QVERIFY(readAhead.due(0).empty());
    readAhead.start();
    QCOMPARE(pairs(readAhead.due(0)), expected);
    QVERIFY(readAhead.due(0).empty());
    // A new plan is idle again.
    readAhead.plan(byteRanges(ranges));
    QVERIFY(readAhead.due(0).empty());
}

// Each row gives the number of ranges, their length, the distance between their starts and the
// size of each simulated read.
void TestReadAhead::windowSlides_data() {
    QTest::addColumn<quint64>("count");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<quint64>("step");
    QTest::addColumn<quint64>("readLength");
    // Many small ranges, as the audio of an MP4 file: the window is counted in pieces.
    QTest::newRow("small ranges") << quint64(3000) << quint64(500) << 2 * gap << quint64(500);
    // One long range, as a walk over an FLV file: the window is counted in bytes.
    QTest::newRow("one long range") << quint64(1) << 100 * piece << quint64(0) << quint64(65536);
}

// Simulates a reader walking every planned range in readLength steps, calling due() with each
// read's offset before making the read and collecting every announced piece. After each call it
// checks that the announcements reach the end of the coming read and that the pieces still ahead
// stay within the window. At the end it checks order, the byte total and how many calls returned
// anything.
void TestReadAhead::windowSlides() {
    QFETCH(quint64, count);
    QFETCH(quint64, length);
    QFETCH(quint64, step);
    QFETCH(quint64, readLength);
    std::vector<ByteRange> ranges;
    for (quint64 i = 0; i < count; ++i)
        ranges.push_back({i * step, length});
    ReadAhead readAhead;
    readAhead.plan(ranges);
    readAhead.start();

    std::vector<ByteRange> announced;
    int batches = 0;
    for (const ByteRange &range : ranges) {
        for (quint64 at = range.offset; at < range.offset + range.length; at += readLength) {
            const std::vector<ByteRange> due = readAhead.due(at);
            batches += due.empty() ? 0 : 1;
            announced.insert(announced.end(), due.begin(), due.end());
            // What is read has been announced, and no more than the window lies ahead.
            QVERIFY(!announced.empty());
            const ByteRange &last = announced.back();
            // The read end is clamped to the range end because the last step in a range can be
            // shorter than readLength.
            QVERIFY(last.offset + last.length >=
                    std::min<uint64_t>(at + readLength, range.offset + range.length));
            quint64 aheadBytes = 0;
            size_t aheadPieces = 0;
            // A piece counts as ahead while it ends past the read offset, so the piece being read
            // counts in full; that is why the byte limit allows one extra pieceLimit.
            for (const ByteRange &piece : announced)
                if (piece.offset + piece.length > at) {
                    aheadBytes += piece.length;
                    ++aheadPieces;
                }
            QVERIFY(aheadBytes <= ReadAhead::windowBytes + ReadAhead::pieceLimit);
            QVERIFY(aheadPieces <= ReadAhead::windowPieces);
        }
    }
    // Every byte announced once, in order, in a few batches rather than one per read.
    quint64 next = 0;
    quint64 total = 0;
    for (const ByteRange &piece : announced) {
        // Offsets may not go back and pieces may not overlap; with that, a total equal to count
        // times length is taken as every planned byte announced once.
        QVERIFY(piece.offset >= next);
        next = piece.offset + piece.length;
        total += piece.length;
    }
    QCOMPARE(total, count * length);
    // Only calls that returned something count as batches. With 800 pieces announced, at most 102
    // such calls pass, so the window must be refilled several pieces at a time. The count is
    // printed on failure.
    QVERIFY2(batches <= int(announced.size() / 8) + 2, qPrintable(QString::number(batches)));
}

// Each layout runs twice, first with the file in the page cache and then evicted. The plan is what
// willRead announces and reads is what is then read; usually the two are the same list.
void TestReadAhead::inputFileBytes_data() {
    QTest::addColumn<Ranges>("plan");
    QTest::addColumn<Ranges>("reads");
    QTest::addColumn<bool>("cold");
    const quint64 size = quint64(3 * piece + piece / 2 + 123);
    const Ranges smallGaps{{13, 400}, {500, 600}, {1200, 3}, {1203, 9000}, {10300, 1}};
    const Ranges wideGaps{{0, 700}, {gap * 3, 5000}, {piece + 17, 100}, {2 * piece - 50, 100}};
    const Ranges acrossPieces{{100, piece + piece / 2}, {2 * piece, piece + 1}};
    // These ranges end exactly at the file size, and the last is a zero-length range at the size
    // itself, which must still succeed.
    const Ranges end{{size - 4096, 4000}, {size - 96, 95}, {size - 1, 1}, {size, 0}};
    // More ranges than go to the disk in one batch, some of them empty.
    Ranges many;
    for (quint64 i = 0; i < 150; ++i)
        many.append({i * 23000, i % 7 == 3 ? 0 : 1 + i * 13});
    for (bool cold : {false, true}) {
        const char *cache = cold ? "cold" : "warm";
        QTest::addRow("many ranges, %s", cache) << many << many << cold;
        QTest::addRow("small gaps, %s", cache) << smallGaps << smallGaps << cold;
        QTest::addRow("wide gaps, %s", cache) << wideGaps << wideGaps << cold;
        QTest::addRow("across pieces, %s", cache) << acrossPieces << acrossPieces << cold;
        QTest::addRow("up to the end, %s", cache) << end << end << cold;
        // Reads that were never announced must still return the right bytes.
        QTest::addRow("reads off the plan, %s", cache) << wideGaps << smallGaps << cold;
        QTest::addRow("no plan, %s", cache) << Ranges{} << wideGaps << cold;
        // A plan that reaches past the end must not stop a read that stays inside the file.
        QTest::addRow("plan past the end, %s", cache)
            << Ranges{{size - 10, 20}, {size + piece, 5}} << Ranges{{size - 10, 10}} << cold;
    }
}

// Reads each range on its own and checks it against data_. Then, after evicting and announcing
// again, it reads them all with one readRanges call, which packs them back to back into one
// buffer. That result must equal the single reads joined, and boundary reads close the test.
void TestReadAhead::inputFileBytes() {
    QFETCH(Ranges, plan);
    QFETCH(Ranges, reads);
    QFETCH(bool, cold);
    if (cold)
        QVERIFY(evict(path("noise.bin")));
    InputFile file;
    // open reports through an enum, and Done is the only value accepted here.
    QCOMPARE(file.open(QFile::encodeName(path("noise.bin")).constData()), InputFile::Opening::Done);
    QCOMPARE(file.size(), quint64(data_.size()));
    file.willRead(byteRanges(plan));
    QByteArray expected;
    for (const auto &[offset, length] : reads) {
        QByteArray bytes(qsizetype(length), '\0');
        QVERIFY(file.read(offset, bytes.data(), size_t(length)));
        QCOMPARE(bytes, data_.mid(qsizetype(offset), qsizetype(length)));
        expected += bytes;
    }
    // All of them at once, back to back.
    if (cold)
        QVERIFY(evict(path("noise.bin")));
    file.willRead(byteRanges(plan));
    QByteArray together(expected.size(), '\0');
    QVERIFY(file.readRanges(byteRanges(reads).data(), size_t(reads.size()), together.data()));
    QCOMPARE(together, expected);
    // Ranges that leave the file fail whatever was announced.
    char byte;
    QVERIFY(!file.read(file.size(), &byte, 1));
    QVERIFY(!file.read(file.size() - 1, &byte, 2));
    // A zero-length read past the end fails, unlike the zero-length range at exactly the size in
    // the "up to the end" rows.
    QVERIFY(!file.read(file.size() + 1, &byte, 0));
    const std::vector<ByteRange> pastEnd{{0, 1}, {file.size() - 1, 2}};
    char two[3];
    // readRanges fails as a whole when any range leaves the file, even though the first one is
    // inside; the buffer two holds both ranges.
    QVERIFY(!file.readRanges(pastEnd.data(), pastEnd.size(), two));
}

// Each row reads through 64-byte blocks over the first 1000 noise bytes and says whether each read
// should succeed.
void TestReadAhead::blockReaderBytes_data() {
    QTest::addColumn<Ranges>("reads");
    QTest::addColumn<QList<bool>>("succeed");
    QTest::newRow("small steps") << Ranges{{0, 11}, {11, 11}, {22, 11}, {60, 10}, {64, 3}}
                                 << QList<bool>{true, true, true, true, true};
    QTest::newRow("longer than a block")
        << Ranges{{5, 10}, {10, 65}, {300, 64}, {300, 200}} << QList<bool>{true, true, true, true};
    QTest::newRow("backwards") << Ranges{{500, 10}, {490, 10}, {10, 4}, {505, 4}}
                               << QList<bool>{true, true, true, true};
    QTest::newRow("far ahead") << Ranges{{0, 15}, {700, 15}, {710, 15}}
                               << QList<bool>{true, true, true};
    // Here {1000,0} at the very end succeeds, while {990,11} runs one byte past and fails, as do
    // {1000,1} and {1001,0}. The final {995,5} must then succeed, so a refused read leaves the
    // reader usable.
    QTest::newRow("at the end") << Ranges{{980, 20}, {999, 1},  {1000, 0}, {990, 11},
                                          {1000, 1}, {1001, 0}, {995, 5}}
                                << QList<bool>{true, true, true, false, false, false, true};
}

void TestReadAhead::blockReaderBytes() {
    QFETCH(Ranges, reads);
    QFETCH(QList<bool>, succeed);
    // source reads through a raw pointer into data, so data must outlive it; both live until the
    // end of the test.
    const QByteArray data = data_.left(1000);
    MemorySource source(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    BlockReader blocks(source, 64);
    QCOMPARE(blocks.size(), quint64(1000));
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const auto [offset, length] = reads[i];
        QByteArray bytes(qsizetype(length), '\0');
        QCOMPARE(blocks.read(offset, bytes.data(), size_t(length)), succeed[i]);
        if (succeed[i])
            QCOMPARE(bytes, data.mid(qsizetype(offset), qsizetype(length)));
    }
}

void TestReadAhead::blockReaderWalk() {
    const QByteArray data = data_.left(1000);
    CountingSource source(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    BlockReader blocks(source, 64);
    QByteArray walked;
    // With 64-byte blocks and 10-byte steps, blocks start at 0, 60, 120 and so on up to 960, each
    // serving six steps, so 100 steps take 17 source reads.
    for (quint64 offset = 0; offset < 1000; offset += 10) {
        char step[10];
        QVERIFY(blocks.read(offset, step, sizeof step));
        walked.append(step, sizeof step);
    }
    QCOMPARE(walked, data);
    // A block starts at the read that leaves the one before: 64 bytes cover six steps.
    QCOMPARE(source.reads, quint64(17));
}

void TestReadAhead::inputFileInOrder() {
    // A walk through blocks over a cold file, announced first range by range and then as
    // reads in order: the same bytes, and a plan made afterwards is still followed.
    QVERIFY(evict(path("noise.bin")));
    InputFile file;
    QCOMPARE(file.open(QFile::encodeName(path("noise.bin")).constData()), InputFile::Opening::Done);
    // The plan covers the first and third pieces and leaves a hole between them; blocks of a third
    // of a piece then walk the whole file, planned or not.
    file.willRead({{0, piece}, {2 * piece, piece}});
    BlockReader blocks(file, size_t(piece / 3));
    QByteArray walked;
    const quint64 step = 40000;
    for (quint64 offset = 0; offset < file.size(); offset += step) {
        // The last step is cut to what is left of the file, so it never asks for bytes past the
        // end.
        QByteArray bytes(qsizetype(std::min(step, file.size() - offset)), '\0');
        QVERIFY(blocks.read(offset, bytes.data(), size_t(bytes.size())));
        walked += bytes;
    }
    QCOMPARE(walked, data_);
    QVERIFY(evict(path("noise.bin")));
    const Ranges tail{{3 * piece, 100}, {3 * piece + 5000, 123}};
    file.willRead(byteRanges(tail));
    // 223 bytes hold the two tail ranges, 100 and 123 bytes, back to back.
    QByteArray together(223, '\0');
    QVERIFY(file.readRanges(byteRanges(tail).data(), 2, together.data()));
    QCOMPARE(together,
             data_.mid(qsizetype(3 * piece), 100) + data_.mid(qsizetype(3 * piece + 5000), 123));
}

void TestReadAhead::assemblerCopiesRanges_data() {
    QTest::addColumn<Ranges>("ranges");
    Ranges small;
    for (quint64 i = 0; i < 300; ++i)
        small.append({i * 5000 + i % 3, 100 + i % 50});
    QTest::newRow("many small") << small;
    QTest::newRow("longer than the buffer") << Ranges{{5, 2 * piece + 77}};
    // {10,5} goes back near the start after later ranges, so the expected output follows list
    // order, not file order.
    QTest::newRow("long after small")
        << Ranges{{0, 1000}, {2000, piece + piece / 2}, {10, 5}, {3 * piece, 4}};
    QTest::newRow("empty ones") << Ranges{{0, 0}, {100, 10}, {200, 0}, {piece, 0}};
    QTest::newRow("none") << Ranges{};
}

// Builds parts from a 3000-byte header of 0x11, the row's ranges as media and a 24-byte tail of
// 0x22. The sink must hold exactly the header, then each range's noise bytes in list order, then
// the tail.
void TestReadAhead::assemblerCopiesRanges() {
    QFETCH(Ranges, ranges);
    InputFile file;
    QCOMPARE(file.open(QFile::encodeName(path("noise.bin")).constData()), InputFile::Opening::Done);
    MusicFileParts parts;
    parts.header.assign(3000, 0x11);
    parts.media = byteRanges(ranges);
    parts.tail.assign(24, 0x22);
    QByteArray expected(3000, 0x11);
    for (const auto &[offset, length] : ranges)
        expected += data_.mid(qsizetype(offset), qsizetype(length));
    expected += QByteArray(24, 0x22);
    MemorySink sink;
    QCOMPARE(MusicFileAssembler::write(parts, file, sink), ConversionResult::Written);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(sink.bytes().data()),
                        qsizetype(sink.bytes().size())),
             expected);
    // A range that leaves the input is an input failure.
    parts.media.push_back({file.size() - 2, 3});
    // The range pushed above starts two bytes before the end and asks for three, so writing into a
    // fresh sink must report InputUnreadable.
    MemorySink failed;
    QCOMPARE(MusicFileAssembler::write(parts, file, failed), ConversionResult::InputUnreadable);
}

void TestReadAhead::convertersFromColdFile_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<bool>("cut");
    QTest::newRow("mp4") << "interleaved.mp4" << 0u << 0u << false;
    QTest::newRow("mp4, cut") << "interleaved.mp4" << 130u << 410u << true;
    QTest::newRow("flv") << "interleaved.flv" << 0u << 0u << false;
    QTest::newRow("flv, cut") << "interleaved.flv" << 130u << 410u << true;
}

// The two conversions compared byte for byte may straddle a second.
static uint64_t fixedClock() {
    return 1700000000;
}

// The test needs the external tools and fails, rather than skips, when any are missing. The first
// row creates the MP4 from generated test sources and remuxes it to FLV, and later rows reuse both
// files. Each input is converted twice, warm then cold, with a fixed clock, and the two outputs
// must match byte for byte.
void TestReadAhead::convertersFromColdFile() {
    QFETCH(QString, input);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(bool, cut);
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // Only the MP4 is checked because both files are made together, so finding it means the FLV
    // exists too.
    if (!QFile::exists(path("interleaved.mp4"))) {
        // Big video frames between the audio chunks: gaps wider than the merge limit.
        const QString error = FfmpegTools::make(
            {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-b:v",
             "8M", "-c:a", "aac", path("interleaved.mp4")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The FLV is a stream copy of the MP4, so both inputs carry the same audio packets.
        const QString flvError = FfmpegTools::make(
            {"-i", path("interleaved.mp4"), "-c", "copy", path("interleaved.flv")});
        QVERIFY2(flvError.isEmpty(), qPrintable(flvError));
    }
    const QByteArray inputPath = QFile::encodeName(path(input));
    QByteArrayList outputs;
    QStringList written;
    for (bool cold : {false, true}) {
        // The first pass reads the whole input so that it sits in the page cache; the second
        // evicts it, so the converter's reads wait for the disk.
        if (cold)
            QVERIFY(evict(path(input)));
        else
            readAll(path(input));
        const QByteArray output = QFile::encodeName(path(input + ".m4a"));
        if (input.endsWith(".mp4")) {
            Mp4Converter converter(fixedClock);
            converter.convert(inputPath, output, cutStart, cutEnd, cut,
                              MusicTags::titled("Title", "Artist"));
            QCOMPARE(converter.result(), ConversionResult::Written);
            written.append(QFile::decodeName(converter.outputPath().c_str()));
        } else {
            FlvConverter converter(fixedClock);
            converter.convert(inputPath, output, cutStart, cutEnd, cut,
                              MusicTags::titled("Title", "Artist"));
            QCOMPARE(converter.result(), ConversionResult::Written);
            written.append(QFile::decodeName(converter.outputPath().c_str()));
        }
        // The output is read back right after each conversion, from the path the converter reports
        // rather than the one passed in.
        outputs.append(readAll(written.last()));
    }
    QVERIFY(!outputs[0].isEmpty());
    QCOMPARE(outputs[1], outputs[0]);
    // Packets are compared only for whole conversions, since a cut keeps just part of the audio.
    if (!cut)
        QCOMPARE(FfmpegTools::audioPackets(written[1]), FfmpegTools::audioPackets(path(input)));
    // Every output is removed, leaving only the inputs for the next rows.
    for (const QString &file : written)
        QVERIFY(QFile::remove(file));
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
