#include "BoxView.h"
#include "CountingSource.h"
#include "FfmpegTools.h"
#include "MemorySink.h"
#include "MemorySource.h"
#include "Mp4Converter.h"

#include <QtTest>

namespace {
using Words = QList<quint32>;

QByteArray be32(quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray box(const char *type, const QByteArray &content) {
    return be32(quint32(content.size() + 8)) + QByteArray(type, 4) + content;
}

QByteArray fullBox(const char *type, const Words &words) {
    QByteArray content = be32(0);
    for (quint32 word : words)
        content += be32(word);
    return box(type, content);
}

// The small track of the worked examples: 100 samples of 300 bytes lasting 1024 units each
// at 44100 Hz, in chunks laid out by the given runs of (first chunk, samples per chunk).
// A table named by headOnly keeps nothing but its 8-byte header and comes last, so that the
// index ends right after it.
struct Fixture {
    QByteArray file;
    QList<QByteArray> samples;
};

Fixture exampleTrack(const Words &runs, bool constantSizes, const char *headOnly = nullptr) {
    Fixture fixture;
    for (int i = 1; i <= 100; ++i)
        fixture.samples << (be32(quint32(i)) + QByteArray(296, char(i)));
    QList<int> chunkSamples;
    for (int run = 0, left = 100; left > 0; ++run) {
        const bool last = run + 2 >= runs.size();
        const int chunks = last ? INT_MAX : int(runs[run + 2] - runs[run]);
        for (int c = 0; c < chunks && left > 0; ++c) {
            chunkSamples << qMin(int(runs[run + 1]), left);
            left -= chunkSamples.last();
        }
    }
    const QByteArray ftyp = box("ftyp", "isom\0\0\0\0isom" + QByteArray());
    const qsizetype mediaStart = ftyp.size() + 8;
    Words stco{quint32(chunkSamples.size())};
    for (int c = 0, before = 0; c < chunkSamples.size(); before += chunkSamples[c++])
        stco << quint32(mediaStart + 300 * before);
    Words stsc{quint32(runs.size() / 2)};
    for (int i = 0; i < runs.size(); i += 2)
        stsc << runs[i] << runs[i + 1] << 1;
    Words stsz = constantSizes ? Words{300, 100} : Words{0, 100} + Words(100, 300);
    QByteArray mp4a = QByteArray(6, '\0') + QByteArray::fromHex("0001") + QByteArray(8, '\0') +
                      QByteArray::fromHex("00020010 00000000 ac440000");
    QList<QByteArray> tables = {box("stsd", be32(0) + be32(1) + box("mp4a", mp4a)),
                                fullBox("stts", {1, 100, 1024}), fullBox("stsc", stsc),
                                fullBox("stsz", stsz), fullBox("stco", stco)};
    if (headOnly) {
        tables.removeIf([&](const QByteArray &table) { return table.mid(4, 4) == headOnly; });
        tables << box(headOnly, {});
    }
    const QByteArray stbl = tables.join();
    const QByteArray hdlr = fullBox("hdlr", {0, 0x736f756e, 0, 0, 0});
    const QByteArray moov =
        box("moov", box("trak", box("mdia", hdlr + box("minf", box("stbl", stbl)))));
    fixture.file = ftyp + box("mdat", fixture.samples.join()) + moov;
    return fixture;
}

QList<Packet> keptPackets(const QList<Packet> &source, quint32 rate, quint32 cutStart,
                          quint32 cutEnd, bool cut) {
    if (!cut || cutEnd <= cutStart)
        return source;
    const qint64 start = qint64(cutStart) * (rate / 100);
    const qint64 end = qint64(cutEnd) * (rate / 100);
    // From the packet during which the start falls to the one during which the end falls.
    qsizetype first = 0;
    qsizetype last = source.size() - 1;
    for (qsizetype j = 0; j < source.size(); ++j) {
        if (source[j].pts >= start) {
            first = qMax<qsizetype>(j - 1, 0);
            break;
        }
    }
    for (qsizetype j = 0; j < source.size(); ++j) {
        if (source[j].pts > end) {
            last = qMax<qsizetype>(j - 1, 0);
            break;
        }
    }
    return source.mid(first, last - first + 1);
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray convertBytes(const QByteArray &input, quint32 cutStart, quint32 cutEnd, bool cut,
                        quint32 *result) {
    MemorySource source(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    MemorySink sink;
    Mp4Converter converter;
    converter.convert(source, sink, cutStart, cutEnd, cut, "Title", "Artist");
    *result = converter.result();
    return QByteArray(reinterpret_cast<const char *>(sink.bytes().data()),
                      qsizetype(sink.bytes().size()));
}
} // namespace

class TestMp4Converter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cutArithmetic_data();
    void cutArithmetic();
    void realFiles_data();
    void realFiles();
    void readsOnlyIndexAndAudio();
    void noAudioTrack();
    void openFailures();
    void nextFreeNameOnDisk();
    void nextFreeName_data();
    void nextFreeName();
    void brokenInputs_data();
    void brokenInputs();
    void brokenInputLeavesNoFile();
    void headOnlyTable_data();
    void headOnlyTable();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

void TestMp4Converter::initTestCase() {
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(dir_.isValid());
    const QString video = "testsrc=size=320x240:rate=25:duration=4";
    const QList<QStringList> inputs = {
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-ac", "2", "-c:a", "aac",
         path("audio.mp4")},
        // Video first, audio second: 48 kHz mono, many short chunk runs.
        {"-f",
         "lavfi",
         "-i",
         video,
         "-f",
         "lavfi",
         "-i",
         "sine=frequency=330:sample_rate=48000:duration=4",
         "-map",
         "0:v",
         "-map",
         "1:a",
         "-ac",
         "1",
         "-c:v",
         "libx264",
         "-preset",
         "ultrafast",
         "-c:a",
         "aac",
         path("video_audio.mp4")},
        // Index before the media data, 22050 Hz.
        {"-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
         "sine=frequency=550:sample_rate=22050:duration=4", "-c:v", "mpeg4", "-c:a", "aac",
         "-movflags", "+faststart", path("faststart.mp4")},
        {"-f", "lavfi", "-i", video, "-an", "-c:v", "mpeg4", path("video_only.mp4")},
    };
    for (const QStringList &args : inputs) {
        const QString error = FfmpegTools::make(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void TestMp4Converter::cutArithmetic_data() {
    QTest::addColumn<Words>("runs");
    QTest::addColumn<bool>("constantSizes");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<Words>("stsc");

    const Words tens{1, 10};
    const Words whole{2, 1, 10, 1, 10, 10, 1};
    QTest::newRow("no cut") << tens << false << 0u << 0u << false << 1 << 100 << whole;
    QTest::newRow("1 s to 2 s") << tens << false << 100u << 200u << true << 44 << 87
                                << Words{3, 1, 7, 1, 2, 10, 1, 5, 7, 1};
    QTest::newRow("0 s to 2 s") << tens << false << 0u << 200u << true << 1 << 87
                                << Words{2, 1, 10, 1, 9, 7, 1};
    QTest::newRow("1 s to 5 s") << tens << false << 100u << 500u << true << 44 << 100
                                << Words{3, 1, 7, 1, 2, 10, 1, 6, 10, 1};
    QTest::newRow("10 s to 20 s") << tens << false << 1000u << 2000u << true << 1 << 100 << whole;
    QTest::newRow("end before start") << tens << false << 200u << 100u << true << 1 << 100 << whole;
    QTest::newRow("cut flag off") << tens << false << 100u << 200u << false << 1 << 100 << whole;
    QTest::newRow("1.00 s to 1.07 s")
        << tens << false << 100u << 107u << true << 44 << 47 << Words{1, 1, 4, 1};
    QTest::newRow("one size for all")
        << tens << true << 100u << 200u << true << 44 << 87 << Words{3, 1, 7, 1, 2, 10, 1, 5, 7, 1};
    // The source's next run starts at the second output chunk: one entry for it, not two.
    QTest::newRow("run at second chunk") << Words{1, 10, 6, 5} << false << 100u << 200u << true
                                         << 44 << 87 << Words{3, 1, 7, 1, 2, 5, 1, 9, 2, 1};
    QTest::newRow("two output chunks") << Words{1, 10, 6, 5} << false << 100u << 121u << true << 44
                                       << 53 << Words{2, 1, 7, 1, 2, 3, 1};
}

void TestMp4Converter::cutArithmetic() {
    QFETCH(Words, runs);
    QFETCH(bool, constantSizes);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(bool, cut);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(Words, stsc);
    const Fixture fixture = exampleTrack(runs, constantSizes);
    quint32 result = 0;
    const QByteArray out = convertBytes(fixture.file, cutStart, cutEnd, cut, &result);
    QCOMPARE(result, 1u);

    const BoxView view(out);
    const quint32 kept = quint32(last - first + 1);
    const QString stbl = "moov/trak/mdia/minf/stbl/";
    QCOMPARE(BoxView::entries(view.box(stbl + "stts")), (Words{1, kept, 1024}));
    QCOMPARE(BoxView::entries(view.box(stbl + "stsc")), stsc);
    QCOMPARE(BoxView::entries(view.box(stbl + "stsz")), Words{kept} + Words(kept, 300));
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 20), 44100u);
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 24), kept * 1024);
    QCOMPARE(view.box(stbl + "stsd"), BoxView(fixture.file).box(stbl + "stsd"));

    const QByteArray media = fixture.samples.mid(first - 1, last - first + 1).join();
    const qsizetype mdat = view.offset("mdat");
    QCOMPARE(BoxView::u32(out, mdat), quint32(media.size() + 8));
    QCOMPARE(out.mid(mdat + 8, media.size()), media);
    QCOMPARE(view.offset("mfra"), mdat + 8 + media.size());
    QCOMPARE(out.size(), mdat + 8 + media.size() + 24);

    // Chunk offsets point at the kept samples of each chunk, the first right after mdat's
    // header.
    const Words stco = BoxView::entries(view.box(stbl + "stco"));
    QCOMPARE(stco.value(1), quint32(mdat + 8));
    const Words entries = stsc.mid(1);
    for (int c = 1, sample = first, e = 0; c < stco.size(); ++c) {
        if (e + 3 < entries.size() && quint32(c) >= entries[e + 3])
            e += 3;
        QCOMPARE(out.mid(stco[c], 300), fixture.samples[sample - 1]);
        sample += int(entries[e + 1]);
    }
}

void TestMp4Converter::realFiles_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("audio only") << "audio.mp4" << 0u << 0u << false << 44100 << 2;
    QTest::newRow("audio only, cut") << "audio.mp4" << 50u << 150u << true << 44100 << 2;
    QTest::newRow("second track, 48 kHz mono")
        << "video_audio.mp4" << 0u << 0u << false << 48000 << 1;
    QTest::newRow("second track, cut") << "video_audio.mp4" << 100u << 237u << true << 48000 << 1;
    QTest::newRow("second track, cut to the end")
        << "video_audio.mp4" << 123u << 900u << true << 48000 << 1;
    QTest::newRow("index first, cut") << "faststart.mp4" << 20u << 250u << true << 22050 << 1;
}

void TestMp4Converter::realFiles() {
    QFETCH(QString, input);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(bool, cut);
    QFETCH(int, rate);
    QFETCH(int, channels);
    const QByteArray title = "Caf\xC3\xA9 \xE2\x98\x95";
    const QString output = path(QString("%1 %2 %3.m4a").arg(input).arg(cutStart).arg(cutEnd));
    Mp4Converter converter;
    converter.convert(QFile::encodeName(path(input)).constData(),
                      QFile::encodeName(output).constData(), cutStart, cutEnd, cut,
                      title.constData(), "The Band");
    QCOMPARE(converter.result(), 1u);
    QCOMPARE(QString::fromLocal8Bit(converter.outputPath()), output);

    const QJsonObject probe = FfmpegTools::probe(output);
    const QJsonArray streams = probe["streams"].toArray();
    QCOMPARE(streams.size(), 1);
    const QJsonObject stream = streams[0].toObject();
    QCOMPARE(stream["codec_name"].toString(), QString("aac"));
    QCOMPARE(stream["sample_rate"].toString().toInt(), rate);
    QCOMPARE(stream["channels"].toInt(), channels);
    const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["title"].toString(), QString::fromUtf8(title));
    QCOMPARE(tags["artist"].toString(), QString("The Band"));

    const QList<Packet> expected =
        keptPackets(FfmpegTools::audioPackets(path(input)), quint32(rate), cutStart, cutEnd, cut);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(FfmpegTools::audioPackets(output), expected);
    qint64 duration = 0;
    for (const Packet &packet : expected)
        duration += packet.duration;
    QCOMPARE(stream["duration_ts"].toVariant().toLongLong(), duration);
}

void TestMp4Converter::readsOnlyIndexAndAudio() {
    const QByteArray input = readAll(path("video_audio.mp4"));
    CountingSource source(reinterpret_cast<const uint8_t *>(input.constData()),
                          size_t(input.size()));
    MemorySink sink;
    Mp4Converter converter;
    converter.convert(source, sink, 0, 0, false, "", "");
    QCOMPARE(converter.result(), 1u);
    const qsizetype moov = BoxView(input).box("moov").size();
    qint64 audio = 0;
    for (const Packet &packet : FfmpegTools::audioPackets(path("video_audio.mp4")))
        audio += packet.size;
    // Index, audio and a few box headers; no video.
    QVERIFY2(source.bytesRead <= quint64(moov + audio + 64),
             qPrintable(QString("read %1 of %2 bytes").arg(source.bytesRead).arg(input.size())));
}

void TestMp4Converter::noAudioTrack() {
    Mp4Converter converter;
    converter.convert(QFile::encodeName(path("video_only.mp4")).constData(),
                      QFile::encodeName(path("video_only.m4a")).constData(), 0, 0, false, "", "");
    QCOMPARE(converter.result(), 4u);
    QVERIFY(converter.outputPath().empty());
    QVERIFY(!QFile::exists(path("video_only.m4a")));
}

void TestMp4Converter::openFailures() {
    Mp4Converter missingInput;
    missingInput.convert(QFile::encodeName(path("absent.mp4")).constData(),
                         QFile::encodeName(path("absent.m4a")).constData(), 0, 0, false, "", "");
    QCOMPARE(missingInput.result(), 3u);
    QVERIFY(!QFile::exists(path("absent.m4a")));

    Mp4Converter folderInput;
    folderInput.convert(QFile::encodeName(dir_.path()).constData(),
                        QFile::encodeName(path("folder.m4a")).constData(), 0, 0, false, "", "");
    QCOMPARE(folderInput.result(), 3u);

    Mp4Converter noFolder;
    noFolder.convert(QFile::encodeName(path("audio.mp4")).constData(),
                     QFile::encodeName(path("no/such/folder/x.m4a")).constData(), 0, 0, false, "",
                     "");
    QCOMPARE(noFolder.result(), 2u);
    QVERIFY(noFolder.outputPath().empty());
}

void TestMp4Converter::nextFreeNameOnDisk() {
    // Names in any script pass through as file-system bytes.
    const QString input = path("M\u00FAsica \u65E5\u672C.mp4");
    QVERIFY(QFile::copy(path("audio.mp4"), input));
    const QString song = path("M\u00FAsica \u65E5\u672C.m4a");
    const QString taken = path("M\u00FAsica \u65E5\u672C(1).m4a");
    for (const QString &name : {song, taken}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    Mp4Converter converter;
    converter.convert(QFile::encodeName(input).constData(), QFile::encodeName(song).constData(), 0,
                      0, false, "", "");
    QCOMPARE(converter.result(), 1u);
    const QString written = path("M\u00FAsica \u65E5\u672C(2).m4a");
    QCOMPARE(QFile::decodeName(converter.outputPath().c_str()), written);
    QCOMPARE(readAll(song), QByteArray("keep"));
    QCOMPARE(readAll(taken), QByteArray("keep"));
    QCOMPARE(FfmpegTools::audioPackets(written), FfmpegTools::audioPackets(path("audio.mp4")));
}

void TestMp4Converter::nextFreeName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("next");
    QTest::newRow("plain") << "song.m4a"
                           << "song(1).m4a";
    QTest::newRow("counted") << "song(1).m4a"
                             << "song(2).m4a";
    QTest::newRow("carry") << "song(9).m4a"
                           << "song(10).m4a";
    QTest::newRow("no digits") << "song().m4a"
                               << "song(1).m4a";
    QTest::newRow("leading zeros") << "song(007).m4a"
                                   << "song(8).m4a";
    QTest::newRow("not a number") << "song(a).m4a"
                                  << "song(a)(1).m4a";
    QTest::newRow("longer than any integer") << "s(99999999999999999999999).m4a"
                                             << "s(100000000000000000000000).m4a";
    QTest::newRow("other extension") << "clip.mp4"
                                     << "clip(1).m4a";
    QTest::newRow("parenthesis in folder") << "Music (old)/Song.m4a"
                                           << "Music (old)/Song(1).m4a";
    QTest::newRow("counted folder") << "dir(3)/song.m4a"
                                    << "dir(3)/song(1).m4a";
}

void TestMp4Converter::nextFreeName() {
    QFETCH(QString, path);
    QFETCH(QString, next);
    QCOMPARE(QString::fromStdString(Mp4Converter::nextFreeName(path.toStdString())), next);
}

void TestMp4Converter::brokenInputs_data() {
    QTest::addColumn<QString>("input");
    for (const char *name : {"audio.mp4", "video_audio.mp4", "faststart.mp4"})
        QTest::newRow(name) << name;
}

void TestMp4Converter::brokenInputs() {
    QFETCH(QString, input);
    const QByteArray original = readAll(path(input));
    const qsizetype moov = BoxView(original).offset("moov");
    const qsizetype moovEnd = moov + BoxView(original).box("moov").size();
    QList<QByteArray> broken;
    for (qsizetype length = 0; length < original.size(); length += original.size() / 37 + 1)
        broken << original.left(length);
    for (qsizetype length = moov; length < moovEnd; length += 97)
        broken << original.left(length);
    // Each byte of the index in turn set to values that break sizes and counts.
    for (qsizetype at = moov; at < moovEnd; ++at) {
        for (char value : {'\x00', '\xFF', '\x7F'}) {
            QByteArray copy = original;
            copy[at] = value;
            broken << copy;
        }
    }
    for (const QByteArray &bytes : broken) {
        quint32 result = 0;
        convertBytes(bytes, 50, 150, true, &result);
        QVERIFY2(result == 1 || result == 4, qPrintable(QString::number(result)));
    }
}

void TestMp4Converter::brokenInputLeavesNoFile() {
    const QByteArray original = readAll(path("video_audio.mp4"));
    QTemporaryDir folder;
    const QList<QByteArray> broken = {original.left(original.size() / 2), original.left(40),
                                      QByteArray("not an mp4 file at all")};
    for (const QByteArray &bytes : broken) {
        QFile input(folder.filePath("broken.mp4"));
        QVERIFY(input.open(QIODevice::WriteOnly | QIODevice::Truncate));
        input.write(bytes);
        input.close();
        Mp4Converter converter;
        converter.convert(QFile::encodeName(input.fileName()).constData(),
                          QFile::encodeName(folder.filePath("broken.m4a")).constData(), 0, 0, false,
                          "", "");
        QCOMPARE(converter.result(), 4u);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"broken.mp4"});
    }
}

void TestMp4Converter::headOnlyTable_data() {
    QTest::addColumn<QString>("table");
    for (const char *table : {"stts", "stsc", "stsz", "stco"})
        QTest::newRow(table) << table;
}

// A table too short for its entry count is refused without reading past the index (the
// sanitizer build sees any such read).
void TestMp4Converter::headOnlyTable() {
    QFETCH(QString, table);
    quint32 result = 0;
    convertBytes(exampleTrack({1, 10}, false, qPrintable(table)).file, 0, 0, false, &result);
    QCOMPARE(result, 4u);
}

QTEST_GUILESS_MAIN(TestMp4Converter)
#include "tst_mp4converter.moc"
