/*
 * Tests FlvConverter, which turns the audio of an FLV file into an M4A music file, on files made
 * by ffmpeg and GStreamer and on hand-built tag streams. initTestCase writes the real inputs into
 * dir_ once; the data-driven slots convert them through file paths or through MemorySource and
 * MemorySink, then check the result with FfmpegTools (ffprobe, decoders, discoverer, MediaInfo) or
 * with BoxView on the output bytes. Cut bounds are hundredths of a second: the tests multiply them
 * by 10 to compare them with FLV's millisecond timestamps. Hand-built inputs are tag(), aacFrame()
 * and sequenceHeader() output appended to flvHeader.
 */
#include "BoxView.h"
#include "ConversionTexts.h"
#include "CountingSource.h"
#include "FfmpegTools.h"
#include "FlvConverter.h"
#include "MemorySink.h"
#include "MemorySource.h"
#include "MusicConversion.h"

#include <QtTest>

// Lets the FlvSoundFormat column of readInfo_data travel through QVariant to QFETCH.
Q_DECLARE_METATYPE(FlvSoundFormat)

namespace {
using Frames = QList<QByteArray>;
using R = ConversionResult;

// Thirteen bytes that every hand-built input starts with, with tags from tag() following directly;
// joinedRecordings strips this many bytes from its second file.
const QByteArray flvHeader = QByteArray::fromHex("464c5601050000000900000000");

// The low 24 bits of value, big-endian; the top byte is dropped here, and tag() stores it
// separately.
QByteArray be24(quint32 value) {
    const char bytes[3] = {char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 3);
}

// Timestamps above 24 bits go to the extension byte.
QByteArray tag(char type, quint32 timestamp, const QByteArray &data) {
    // Byte layout: type, 24-bit data size, the low 24 timestamp bits, the extension byte, three
    // zero bytes, the data, then four zero bytes where the trailing size field goes. For 16777216
    // + 1000 ms the 24-bit field holds 1000 and the extension holds 1.
    return type + be24(quint32(data.size())) + be24(timestamp) + char(timestamp >> 24) +
           QByteArray(3, '\0') + data + QByteArray(4, '\0');
}

QByteArray aacFrame(quint32 timestamp, const QByteArray &frame) {
    // The data starts with a two-byte audio header whose second byte is 1; sequenceHeader differs
    // only in that byte.
    return tag(8, timestamp, "\xAF\x01" + frame);
}

QByteArray sequenceHeader(quint32 timestamp, const QByteArray &config) {
    // The explicit length keeps the zero byte, where a plain C string literal would end.
    return tag(8, timestamp, QByteArray("\xAF\x00", 2) + config);
}

// result starts as NotRun; file holds the sink's bytes and is empty when nothing was written.
struct Output {
    ConversionResult result = R::NotRun;
    QByteArray file;
};

// Converts in memory under a fixed title and artist; cutStart and cutEnd are hundredths of a
// second, as the rows that call it use them.
Output convertBytes(const QByteArray &input, quint32 cutStart, quint32 cutEnd, bool cut) {
    MemorySource source(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    MemorySink sink;
    FlvConverter converter;
    converter.convert(source, sink, cutStart, cutEnd, cut, MusicTags::titled("Title", "Artist"));
    return {converter.result(), QByteArray(reinterpret_cast<const char *>(sink.bytes().data()),
                                           qsizetype(sink.bytes().size()))};
}

// A missing or unreadable file yields an empty array, not a failure.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Every generated input and most outputs share dir_ for the whole run; path() names files in it.
class TestFlvConverter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readInfo_data();
    void readInfo();
    void realFiles_data();
    void realFiles();
    void rejectedFilesLeaveNoOutput_data();
    void rejectedFilesLeaveNoOutput();
    void keepsTheInputsTags();
    void metadataOfAnyShape();
    void tagWalk_data();
    void tagWalk();
    void manyFrames();
    void walksTagsInBlocks();
    void nextFreeName();
    void brokenInputs_data();
    void brokenInputs();
    void joinedRecordings_data();
    void joinedRecordings();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir dir_;
};

void TestFlvConverter::initTestCase() {
    // The tools must be present, since every test either reads files they make or checks outputs
    // with them.
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(dir_.isValid());
    const QStringList video = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4"};
    const QStringList sine = {"-f", "lavfi", "-i", "sine=frequency=440:duration=4"};
    const QStringList sine48 = {"-f", "lavfi", "-i",
                                "sine=frequency=330:sample_rate=48000:duration=4"};
    // Four seconds each, so aac.flv holds 100 video frames at 25 fps, a count walksTagsInBlocks
    // relies on.
    const QList<QStringList> inputs = {
        video + sine + QStringList{"-ac", "2", "-c:v", "flv1", "-c:a", "aac", path("aac.flv")},
        video + sine48 +
            QStringList{"-ac", "1", "-c:v", "flv1", "-c:a", "aac", path("aac48mono.flv")},
        video + sine + QStringList{"-c:v", "flv1", "-c:a", "libmp3lame", path("mp3.flv")},
        // Audio alone: the header's flags say 4.
        sine + QStringList{"-c:a", "aac", path("audio_only.flv")},
        sine + QStringList{"-c:a", "aac", "-metadata", "title=Own Title", "-metadata",
                           "artist=Own Artist", path("tagged.flv")},
        QStringList{"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=8000:duration=4", "-ac",
                    "1", "-c:a", "aac", path("aac8k.flv")},
        QStringList{"-f", "lavfi", "-i", "anoisesrc=d=2:a=0.3:r=48000", "-ac", "6", "-c:a", "aac",
                    path("aac51.flv")},
        video + QStringList{"-an", "-c:v", "flv1", path("video_only.flv")},
        // AudioSpecificConfigs longer than two bytes: a program configuration element.
        QStringList{"-f", "lavfi", "-i", "anoisesrc=d=3:a=0.3", "-af",
                    "aformat=channel_layouts=quad", "-c:a", "aac", "-f", "flv", path("quad.flv")},
        sine + QStringList{"-ac", "2", "-c:a", "aac", "-aac_pce", "1", path("pce.m4a")},
    };
    for (const QStringList &args : inputs) {
        const QString error = FfmpegTools::make(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    const QString copied =
        FfmpegTools::make({"-i", path("pce.m4a"), "-c", "copy", path("pce.flv")});
    QVERIFY2(copied.isEmpty(), qPrintable(copied));
    // Made by a muxer other than ffmpeg's: white noise through avenc_aac, aacparse and flvmux.
    const QString gstreamer = FfmpegTools::makeWithGstreamer(
        "audiotestsrc num-buffers=150 wave=white-noise ! avenc_aac ! aacparse ! flvmux ! "
        "filesink location=" +
        path("gst.flv"));
    QVERIFY2(gstreamer.isEmpty(), qPrintable(gstreamer));
    // A folder with an FLV name, for the rows that expect InputIsFolder.
    QVERIFY(QDir(dir_.path()).mkdir("folder.flv"));
    QByteArray noAudioFlag = readAll(path("audio_only.flv"));
    // Byte 4 is the header's flags byte; zeroing it gives the "audio flag cleared" row an audio
    // file whose header claims no audio.
    noAudioFlag[4] = 0;
    // header_only.flv is flvHeader alone, a header with no tags.
    for (const auto &[name, bytes] :
         {std::pair{"header_only.flv", flvHeader}, std::pair{"no_audio_flag.flv", noAudioFlag}}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}

void TestFlvConverter::readInfo_data() {
    using F = FlvSoundFormat;
    QTest::addColumn<QString>("input");
    QTest::addColumn<ConversionResult>("result");
    QTest::addColumn<FlvSoundFormat>("format");
    QTest::addColumn<unsigned>("channels"); // an AAC channel configuration
    QTest::addColumn<int>("bits");
    QTest::addColumn<quint32>("rate");
    QTest::newRow("AAC") << "aac.flv" << R::Written << F::Aac << 2u << 16 << 44100u;
    // The tag flags of AAC say stereo 44 kHz whatever the stream is.
    QTest::newRow("AAC, 8 kHz mono") << "aac8k.flv" << R::Written << F::Aac << 1u << 16 << 8000u;
    QTest::newRow("AAC, 48 kHz mono")
        << "aac48mono.flv" << R::Written << F::Aac << 1u << 16 << 48000u;
    QTest::newRow("AAC, 5.1") << "aac51.flv" << R::Written << F::Aac << 6u << 16 << 48000u;
    QTest::newRow("MP3") << "mp3.flv" << R::Written << F::Mp3 << 1u << 16 << 44100u;
    // Rows without audio expect format None, channel configuration 2, 0 bits and rate 0.
    QTest::newRow("no tags") << "header_only.flv" << R::Written << F::None << 2u << 0 << 0u;
    QTest::newRow("video only") << "video_only.flv" << R::Written << F::None << 2u << 0 << 0u;
    QTest::newRow("audio only header")
        << "audio_only.flv" << R::Written << F::Aac << 1u << 16 << 44100u;
    // The header's flags claim no audio; the tags decide.
    QTest::newRow("audio flag cleared")
        << "no_audio_flag.flv" << R::Written << F::Aac << 1u << 16 << 44100u;
    // These inputs cannot be read at all: only the result tells why, and the info matches a file
    // without audio.
    QTest::newRow("missing file") << "absent.flv" << R::InputUnreadable << F::None << 2u << 0 << 0u;
    QTest::newRow("folder") << "folder.flv" << R::InputIsFolder << F::None << 2u << 0 << 0u;
}

void TestFlvConverter::readInfo() {
    QFETCH(QString, input);
    QFETCH(ConversionResult, result);
    QFETCH(FlvSoundFormat, format);
    QFETCH(unsigned, channels);
    QFETCH(int, bits);
    QFETCH(quint32, rate);
    FlvConverter converter;
    // The path goes in encoded for the file system, as a C string.
    converter.readInfo(QFile::encodeName(path(input)).constData());
    QCOMPARE(converter.result(), result);
    QCOMPARE(converter.info().soundFormat, format);
    QCOMPARE(converter.info().channelConfiguration, channels);
    QCOMPARE(converter.info().sampleBits, bits);
    QCOMPARE(converter.info().sampleRate, rate);
}

void TestFlvConverter::realFiles_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("whole") << "aac.flv" << 0u << 0u << false << 44100 << 2;
    // 100 and 250 cut from 1 s to 2.5 s.
    QTest::newRow("cut") << "aac.flv" << 100u << 250u << true << 44100 << 2;
    // The stream's own configuration, although its header lies before the cut.
    QTest::newRow("48 kHz mono") << "aac48mono.flv" << 0u << 0u << false << 48000 << 1;
    QTest::newRow("48 kHz mono, cut") << "aac48mono.flv" << 120u << 300u << true << 48000 << 1;
    QTest::newRow("audio only") << "audio_only.flv" << 0u << 0u << false << 44100 << 1;
    QTest::newRow("8 kHz mono, cut") << "aac8k.flv" << 100u << 200u << true << 8000 << 1;
    QTest::newRow("GStreamer") << "gst.flv" << 0u << 0u << false << 44100 << 1;
    QTest::newRow("GStreamer, cut") << "gst.flv" << 50u << 250u << true << 44100 << 1;
    // quad.flv and pce.flv carry configurations longer than two bytes; the output must keep four
    // and two channels.
    QTest::newRow("quad, program configuration") << "quad.flv" << 0u << 0u << false << 48000 << 4;
    QTest::newRow("quad, program configuration, cut")
        << "quad.flv" << 50u << 150u << true << 48000 << 4;
    QTest::newRow("stereo, program configuration, copied from MP4")
        << "pce.flv" << 0u << 0u << false << 44100 << 2;
}

void TestFlvConverter::realFiles() {
    QFETCH(QString, input);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(bool, cut);
    QFETCH(int, rate);
    QFETCH(int, channels);
    // Named after the input and the start, so rows sharing an input do not overwrite each other,
    // e.g. "aac.flv 100.m4a".
    const QString output = path(QString("%1 %2.m4a").arg(input).arg(cutStart));
    FlvConverter converter;
    // The title is UTF-8 with a non-ASCII letter and must come back unchanged in ffprobe's tags.
    converter.convert(QFile::encodeName(path(input)).constData(),
                      QFile::encodeName(output).constData(), cutStart, cutEnd, cut,
                      MusicTags::titled("Caf\xC3\xA9", "The Band"));
    QCOMPARE(converter.result(), R::Written);
    // The name actually written must be exactly the requested output.
    QCOMPARE(QFile::decodeName(converter.outputPath().c_str()), output);

    const QJsonObject probe = FfmpegTools::probe(output);
    const QJsonArray streams = probe["streams"].toArray();
    QCOMPARE(streams.size(), 1);
    const QJsonObject stream = streams[0].toObject();
    QCOMPARE(stream["codec_name"].toString(), QString("aac"));
    QCOMPARE(stream["sample_rate"].toString().toInt(), rate);
    QCOMPARE(stream["channels"].toInt(), channels);
    // GStreamer's discoverer and MediaInfo must read the same rate and channels as ffprobe.
    for (const Discovered &read : {FfmpegTools::discover(output), FfmpegTools::mediaInfo(output)}) {
        QVERIFY(!read.codec.isEmpty());
        QCOMPARE(read.rate, rate);
        QCOMPARE(read.channels, channels);
    }
    const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["title"].toString(), QString("Caf\u00E9"));
    QCOMPARE(tags["artist"].toString(), QString("The Band"));

    // From the frame before the one the start falls in to the last one before the stop.
    QList<Packet> expected = FfmpegTools::audioPackets(path(input));
    if (cut) {
        qsizetype first = 0;
        // first is the last packet starting at or before the start; for cut 100 to 250, the packet
        // at or just before 1000 ms, with AAC packets about 23 ms apart at 44100 Hz.
        while (first + 1 < expected.size() && expected[first + 1].pts <= cutStart * 10)
            ++first;
        qsizetype last = first;
        // last is the last packet starting before the stop, 2500 ms here; a packet exactly at the
        // stop is left out.
        while (last + 1 < expected.size() && expected[last + 1].pts < cutEnd * 10)
            ++last;
        // The run begins one packet before first, clamped at index 0.
        expected =
            expected.mid(qMax<qsizetype>(first - 1, 0), last - qMax<qsizetype>(first - 1, 0) + 1);
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(FfmpegTools::audioPackets(output), expected);
    // Whole, every AAC frame plays its 1024 samples; cut, the cut's length plays, from its
    // exact sample (this ffmpeg does not trim the end of the last frame).
    const qint64 decoded = FfmpegTools::decodedSamples(output);
    if (!cut) {
        // E.g. 100 AAC frames must decode to 102400 samples.
        QCOMPARE(decoded, expected.size() * 1024);
    } else {
        // For cut 100 to 250 at 44100 Hz: 150 * 44100 / 100 = 66150 samples, accepted from 66106
        // (1 ms short) up to 67173.
        const qint64 length = qint64(cutEnd - cutStart) * rate / 100;
        QVERIFY2(decoded >= length - rate / 1000 && decoded < length + 1024,
                 qPrintable(QString("decodes to %1 samples, not %2").arg(decoded).arg(length)));
    }
}

void TestFlvConverter::rejectedFilesLeaveNoOutput_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<ConversionResult>("result");
    QTest::newRow("MP3 audio") << "mp3.flv" << 0u << 0u << false << R::NoAac;
    QTest::newRow("missing input") << "absent.flv" << 0u << 0u << false << R::InputUnreadable;
    QTest::newRow("folder as input") << "folder.flv" << 0u << 0u << false << R::InputIsFolder;
    QTest::newRow("stop before start") << "aac.flv" << 200u << 100u << true << R::ReversedCut;
    // 1000 to 2000 is 10 to 20 s, beyond the four-second file.
    QTest::newRow("cut after the end") << "aac.flv" << 1000u << 2000u << true << R::EmptyCut;
    QTest::newRow("cut of a file without audio")
        << "header_only.flv" << 0u << 100u << true << R::NoFlvAudio;
}

void TestFlvConverter::rejectedFilesLeaveNoOutput() {
    QFETCH(QString, input);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(bool, cut);
    QFETCH(ConversionResult, result);
    // A folder of its own, so its emptiness proves that no output file, whole or partial, was left
    // behind.
    QTemporaryDir folder;
    FlvConverter converter;
    converter.convert(QFile::encodeName(path(input)).constData(),
                      QFile::encodeName(folder.filePath("out.m4a")).constData(), cutStart, cutEnd,
                      cut, {});
    QCOMPARE(converter.result(), result);
    QVERIFY(converter.outputPath().empty());
    QVERIFY(QDir(folder.path()).isEmpty());
}

// Without a title and an artist from its name, the music file keeps the metadata's.
void TestFlvConverter::keepsTheInputsTags() {
    const QString output = path("tagged.m4a");
    FlvConverter converter;
    // tagged.flv got its title and artist from ffmpeg's -metadata options in initTestCase.
    converter.convert(QFile::encodeName(path("tagged.flv")).constData(),
                      QFile::encodeName(output).constData(), 0, 0, false, {});
    QCOMPARE(converter.result(), R::Written);
    const QJsonObject tags = FfmpegTools::probe(output)["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["title"].toString(), QString("Own Title"));
    QCOMPARE(tags["artist"].toString(), QString("Own Artist"));
}

// onMetaData read as AMF0 values of any type in any order: title and artist after a
// keyframes object of arrays, a date, a null and a long string, as metadata injectors write.
void TestFlvConverter::metadataOfAnyShape() {
    // An AMF0 string body: a 16-bit big-endian length, then the bytes; values up to 65535 bytes.
    const auto text = [](const QByteArray &value) {
        return QByteArray(1, char(value.size() >> 8)) + char(value.size()) + value;
    };
    // Marker 0, then eight value bytes.
    const QByteArray number = QByteArray(1, '\0') + QByteArray(8, '\x01');
    // Marker, a 32-bit count of 2, then two numbers.
    const QByteArray strictArray =
        QByteArray("\x0A", 1) + QByteArray::fromHex("00000002") + number + number;
    // An object holding two such arrays, closed by the same three-byte end sequence that closes
    // the script.
    const QByteArray keyframes = QByteArray("\x03", 1) + text("times") + strictArray +
                                 text("filepositions") + strictArray +
                                 QByteArray::fromHex("000009");
    // title and artist come last, after a date value of ten bytes, a null with no value and a long
    // string with a 32-bit length of 3, so the reader must step over each of them.
    const QByteArray script =
        "\x02" + text("onMetaData") + QByteArray("\x08", 1) + QByteArray::fromHex("00000006") +
        text("duration") + number + text("keyframes") + keyframes + text("created") +
        QByteArray("\x0B", 1) + QByteArray(10, '\0') + text("comment") + QByteArray("\x05", 1) +
        text("description") + QByteArray("\x0C", 1) + QByteArray::fromHex("00000003") + "abc" +
        text("title") + "\x02" + text("Late Title") + text("artist") + "\x02" +
        text("Late Artist") + QByteArray::fromHex("000009");
    // Two AAC frames at 0 and 23 ms follow the script tag, with no sequence header.
    const QByteArray input = flvHeader + tag(18, 0, script) + aacFrame(0, QByteArray(10, 10)) +
                             aacFrame(23, QByteArray(11, 11));
    MemorySource source(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    MemorySink sink;
    FlvConverter converter;
    converter.convert(source, sink, 0, 0, false, {});
    QCOMPARE(converter.result(), R::Written);
    // The bytes go to disk so that ffprobe can read the tags.
    QFile output(path("late tags.m4a"));
    QVERIFY(output.open(QIODevice::WriteOnly));
    output.write(reinterpret_cast<const char *>(sink.bytes().data()),
                 qsizetype(sink.bytes().size()));
    output.close();
    const QJsonObject tags =
        FfmpegTools::probe(output.fileName())["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["title"].toString(), QString("Late Title"));
    QCOMPARE(tags["artist"].toString(), QString("Late Artist"));
}

void TestFlvConverter::tagWalk_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<ConversionResult>("result");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<quint32>("timescale");

    // The rows expect this configuration to give a 48000 timescale; inputs without a sequence
    // header expect 44100.
    const QByteArray config48 = QByteArray::fromHex("1190");
    QByteArray frames;
    // Five frames at 1000, 1500, 2000, 2500 and 3000 ms, of 10 to 30 bytes each filled with its
    // own size, which is exactly all.
    for (quint32 ms = 1000; ms <= 3000; ms += 500)
        frames += aacFrame(ms, QByteArray(int(ms / 100), char(ms / 100)));
    const Frames all = {QByteArray(10, 10), QByteArray(15, 15), QByteArray(20, 20),
                        QByteArray(25, 25), QByteArray(30, 30)};
    // A 5000-byte video tag at 1200 ms that the converter must step over.
    const QByteArray video = tag(9, 1200, QByteArray(5000, 'v'));

    // Rows whose result writes nothing list no frames and timescale 0; tagWalk returns before
    // using them.
    QTest::newRow("no tags") << flvHeader << 0u << 0u << R::NoFlvAudio << Frames() << 0u;
    QTest::newRow("all frames, video skipped")
        << flvHeader + sequenceHeader(0, config48) + video + frames << 0u << 0u << R::Written << all
        << 48000u;
    // The frame before the start goes along for the decoder; a frame at the stop plays nothing.
    QTest::newRow("frame before the start, none at the stop")
        << flvHeader + sequenceHeader(0, config48) + frames << 150u << 250u << R::Written
        << all.mid(0, 3) << 48000u;
    // A configuration after the frames still sets the timescale; 0 to 101 keeps only the frame at
    // 1000 ms.
    QTest::newRow("configuration after the frames")
        << flvHeader + frames + sequenceHeader(4000, config48) << 0u << 101u << R::Written
        << all.mid(0, 1) << 48000u;
    // Bytes beyond the first two do not change the 48000 timescale.
    QTest::newRow("seven-byte configuration")
        << flvHeader + sequenceHeader(0, QByteArray::fromHex("119056E500")) + frames << 0u << 101u
        << R::Written << all.mid(0, 1) << 48000u;
    // One configuration byte after the two-byte audio header is ignored, and the timescale stays
    // 44100.
    QTest::newRow("three-byte configuration ignored")
        << flvHeader + sequenceHeader(0, QByteArray::fromHex("11")) + frames << 0u << 101u
        << R::Written << all.mid(0, 1) << 44100u;
    QTest::newRow("end before start")
        << flvHeader + frames << 250u << 150u << R::ReversedCut << Frames() << 0u;
    // No frame starts between 1100 and 1400 ms, so the cut is empty.
    QTest::newRow("cut between frames")
        << flvHeader + frames << 110u << 140u << R::EmptyCut << Frames() << 0u;
    // Timestamps past 2^24 ms (4.66 hours) carry their upper byte in the extension.
    QTest::newRow("timestamps past 24 bits")
        << flvHeader + aacFrame(1000, QByteArray(10, 10)) +
               aacFrame(16777216 + 1000, QByteArray(15, 15)) +
               aacFrame(16777216 + 2000, QByteArray(20, 20))
        << 1677800u << 1678000u << R::Written << all.mid(0, 3) << 44100u;
    // 0 to 2000 ms keeps only the 1000 ms frame; the next one, whose low 24 bits also read 1000,
    // must be placed after 2^24 ms.
    QTest::newRow("early cut in a long recording")
        << flvHeader + aacFrame(1000, QByteArray(10, 10)) +
               aacFrame(16777216 + 1000, QByteArray(15, 15))
        << 0u << 200u << R::Written << all.mid(0, 1) << 44100u;
    // With the trailing four-byte size field gone, the last frame still counts and the result
    // stays Written.
    QTest::newRow("last tag lacks its size field")
        << flvHeader + frames + aacFrame(3500, QByteArray(40, 'x')).chopped(4) << 0u << 0u
        << R::Written << all + Frames{QByteArray(40, 'x')} << 44100u;
    QTest::newRow("audio flag only") << QByteArray::fromHex("464c5601040000000900000000") + frames
                                     << 0u << 0u << R::Written << all << 44100u;
    // A header four bytes longer than flvHeader; the tags must still be found after it.
    QTest::newRow("longer header")
        << QByteArray::fromHex("464c5601050000000d0000000000000000") + frames << 0u << 0u
        << R::Written << all << 44100u;
    // 400000 minutes: more milliseconds than 32 bits hold.
    QTest::newRow("end far beyond the stream")
        << flvHeader + frames << 150u << 2400000000u << R::Written << all << 44100u;
    // An MP3 tag at 3100 ms inside an uncut conversion makes the whole result NoAac.
    QTest::newRow("MP3 after AAC") << flvHeader + frames + tag(8, 3100, "\x2F\xFF\xFB") << 0u << 0u
                                   << R::NoAac << Frames() << 0u;
    // An MP3 tag at 0 ms before a 1000 to 3000 ms cut is ignored; four frames remain, since the
    // 3000 ms frame sits at the stop.
    QTest::newRow("MP3 outside the cut") << flvHeader + tag(8, 0, "\x2F\xFF\xFB") + frames << 100u
                                         << 300u << R::Written << all.mid(0, 4) << 44100u;
    // A zero-length audio tag is stepped over.
    QTest::newRow("empty audio tag")
        << flvHeader + tag(8, 1000, "") + frames << 0u << 0u << R::Written << all << 44100u;
    // A last tag whose data runs past the end gives PartialCutShort with the five whole frames.
    QTest::newRow("last tag reaches past the end")
        << flvHeader + frames + aacFrame(3500, QByteArray(40, 'x')).left(30) << 0u << 0u
        << R::PartialCutShort << all << 44100u;
    // Two bytes of a tag header at the end also count as a file cut short.
    QTest::newRow("tag header cut short") << flvHeader + frames + QByteArray("\x08\x00", 2) << 0u
                                          << 0u << R::PartialCutShort << all << 44100u;
    // The same truncation after the cut's end: 0 to 2010 ms takes three frames, and the result is
    // Written.
    QTest::newRow("cut ends before the file is cut short")
        << flvHeader + frames + QByteArray("\x08\x00", 2) << 0u << 201u << R::Written
        << all.mid(0, 3) << 44100u;
    // The tags decide, whatever the header's flags say.
    QTest::newRow("video flag only") << QByteArray::fromHex("464c5601010000000900000000") + frames
                                     << 0u << 0u << R::Written << all << 44100u;
    // A video tag with no audio tag at all gives NoFlvAudio.
    QTest::newRow("video only") << flvHeader + video << 0u << 0u << R::NoFlvAudio << Frames() << 0u;
    // A reconfigured encoder: the frames before the change, under a result that says so.
    QTest::newRow("configuration changes")
        << flvHeader + sequenceHeader(0, QByteArray::fromHex("1210")) + frames +
               sequenceHeader(3200, config48) + aacFrame(3300, QByteArray(33, 33))
        << 0u << 0u << R::PartialFormatChange << all << 44100u;
    // 3200 to 4000 ms lies after the change: only the 3300 ms frame, under the new 48000
    // timescale.
    QTest::newRow("configuration changes before the cut")
        << flvHeader + sequenceHeader(0, QByteArray::fromHex("1210")) + frames +
               sequenceHeader(3200, config48) + aacFrame(3300, QByteArray(33, 33))
        << 320u << 400u << R::Written << Frames{QByteArray(33, 33)} << 48000u;
    // Recorded live streams repeat their configuration; only another one is a change.
    QTest::newRow("same configuration repeated mid-stream")
        << flvHeader + sequenceHeader(0, config48) + aacFrame(1000, all[0]) +
               aacFrame(1500, all[1]) + sequenceHeader(1800, config48) + aacFrame(2000, all[2]) +
               aacFrame(2500, all[3]) + aacFrame(3000, all[4])
        << 0u << 0u << R::Written << all << 48000u;
    // A one-byte audio tag holding only the first header byte is stepped over.
    QTest::newRow("one-byte AAC tag after the frames")
        << flvHeader + frames + tag(8, 3100, "\xAF") << 0u << 0u << R::Written << all << 44100u;
    // 0 to 2010 ms ends before the change at 3200 ms, so three frames are Written.
    QTest::newRow("configuration changes after the cut")
        << flvHeader + sequenceHeader(0, QByteArray::fromHex("1210")) + frames +
               sequenceHeader(3200, config48) + aacFrame(3300, QByteArray(33, 33))
        << 0u << 201u << R::Written << all.mid(0, 3) << 44100u;
}

void TestFlvConverter::tagWalk() {
    QFETCH(QByteArray, input);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(ConversionResult, result);
    QFETCH(Frames, frames);
    QFETCH(quint32, timescale);
    // Any non-zero bound turns the cut on.
    const Output out = convertBytes(input, cutStart, cutEnd, cutStart != 0 || cutEnd != 0);
    QCOMPARE(out.result, result);
    // A result that writes no music file must leave the sink empty.
    if (!writesMusicFile(result)) {
        QVERIFY(out.file.isEmpty());
        return;
    }
    const BoxView view(out.file);
    const quint32 n = quint32(frames.size());
    // ftyp, moov, moof, then the mdat header.
    const quint32 ftyp = BoxView::u32(out.file, 0);
    // The mdat header begins a fixed 48 bytes after the moov box, whose offset is ftyp's size;
    // header is the offset of the first payload byte.
    const qsizetype header = ftyp + BoxView::u32(out.file, ftyp) + 48 + 8;
    // In a version 0 mdhd the timescale sits at byte 20 and the duration at 24; the duration is n
    // frames of 1024 samples.
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 20), timescale);
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 24), n * 1024);
    // The expected stsz entries: the frame count first, then each frame's size.
    QList<quint32> sizes{n};
    for (const QByteArray &frame : frames)
        sizes << quint32(frame.size());
    QCOMPARE(BoxView::entries(view.box("moov/trak/mdia/minf/stbl/stsz")), sizes);
    // mdat's size counts its own 8-byte header plus the joined frames.
    QCOMPARE(BoxView::u32(out.file, header - 8), quint32(frames.join().size() + 8));
    QCOMPARE(out.file.mid(header - 4, 4), QByteArray("mdat"));
    // The payload is exactly the frames in order, and 24 bytes follow it to the end of the file.
    QCOMPARE(out.file.mid(header, out.file.size() - header - 24), frames.join());
    QCOMPARE(out.file.size(), header + frames.join().size() + 24);
}

void TestFlvConverter::manyFrames() {
    // Ten minutes and more of audio: no fixed table limits the frame count.
    QByteArray input = flvHeader;
    // 30000 frames 23 ms apart span 690000 ms, 11.5 minutes.
    const int count = 30000;
    for (int i = 0; i < count; ++i)
        input += aacFrame(quint32(i) * 23, QByteArray(3, char(i)));
    const Output out = convertBytes(input, 0, 0, false);
    QCOMPARE(out.result, R::Written);
    const BoxView view(out.file);
    const QList<quint32> stco = BoxView::entries(view.box("moov/trak/mdia/minf/stbl/stco"));
    QCOMPARE(stco.size(), count + 1);
    // The last chunk offset lies one 3-byte frame before the 24 bytes that end the file, i.e. at
    // file size minus 27.
    QCOMPARE(stco.last(), quint32(8 * count + 2853 + 3 * (count - 1)));
    // The bytes before the payload grow by 8 per frame.
    QCOMPARE(out.file.size(), 8 * count + 2853 + 3 * count + 24);
}

void TestFlvConverter::walksTagsInBlocks() {
    const QByteArray input = readAll(path("aac.flv"));
    // CountingSource tallies in reads each read the converter makes.
    CountingSource source(reinterpret_cast<const uint8_t *>(input.constData()),
                          size_t(input.size()));
    MemorySink sink;
    FlvConverter converter;
    converter.convert(source, sink, 0, 0, false, {});
    QCOMPARE(converter.result(), R::Written);
    const QList<Packet> audio = FfmpegTools::audioPackets(path("aac.flv"));
    // 100 video frames, the audio frames, the onMetaData tag and a few others. Each audio
    // frame is read once for the music file; the tags come in blocks, far fewer reads than
    // there are tags.
    const qint64 tags = 100 + audio.size() + 4;
    const qint64 walkReads = qint64(source.reads) - audio.size();
    QVERIFY2(walkReads < tags / 4, qPrintable(QString("%1 reads for %2 tags, %3 frames")
                                                  .arg(source.reads)
                                                  .arg(tags)
                                                  .arg(audio.size())));
}

void TestFlvConverter::nextFreeName() {
    // Only the number in parentheses at the end of the file name goes up; the parentheses in the
    // folder name stay as they are.
    QCOMPARE(FlvConverter::nextFreeName("Music (old)/Song(7).m4a"), "Music (old)/Song(8).m4a");
}

void TestFlvConverter::brokenInputs_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("AAC") << "aac.flv";
    QTest::newRow("MP3") << "mp3.flv";
}

void TestFlvConverter::brokenInputs() {
    QFETCH(QString, input);
    const QByteArray original = readAll(path(input));
    const QList<Packet> packets = FfmpegTools::audioPackets(path(input));
    // About 42 prefixes, from 0 bytes up in steps of size / 41 + 1; each must end in one of the
    // listed results.
    for (qsizetype length = 0; length < original.size(); length += original.size() / 41 + 1) {
        const Output out = convertBytes(original.left(length), 0, 0, false);
        QVERIFY(out.result == R::Written || out.result == R::NoAac ||
                out.result == R::NotThisFormat || out.result == R::NoFlvAudio ||
                out.result == R::PartialCutShort);
    }
    // Tag headers near the front set to values that break sizes, types and timestamps.
    for (qsizetype at = 9; at < qMin<qsizetype>(original.size(), 3000); ++at) {
        for (char value : {'\x00', '\xFF', '\x08'}) {
            QByteArray copy = original;
            copy[at] = value;
            const Output out = convertBytes(copy, 0, 300, true);
            QVERIFY(out.result == R::Written || out.result == R::NoAac ||
                    out.result == R::NotThisFormat || out.result == R::EmptyCut ||
                    out.result == R::NoFlvAudio || out.result == R::PartialCutShort ||
                    out.result == R::PartialFormatChange);
            // A music file comes out exactly when writesMusicFile says the result writes one.
            QCOMPARE(out.file.isEmpty(), !writesMusicFile(out.result));
        }
    }
    // The prefix check below needs AAC packets, so only aac.flv goes on.
    if (packets.isEmpty() || input != "aac.flv")
        return;
    // A file cut short keeps the frames of the tags that are whole, and says it is partial.
    const Output half = convertBytes(original.left(original.size() / 2), 0, 0, false);
    QCOMPARE(half.result, R::PartialCutShort);
    QFile file(path("half.m4a"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(half.file);
    file.close();
    const QList<Packet> kept = FfmpegTools::audioPackets(file.fileName());
    QVERIFY(!kept.isEmpty() && kept.size() < packets.size());
    QCOMPARE(kept, packets.mid(0, kept.size()));
}

// Two recordings joined into one FLV file, the second's timestamps starting again at 0:
// the first one is converted, and the message says how far it plays.
void TestFlvConverter::joinedRecordings_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<ConversionResult>("result");
    QTest::newRow("another rate and layout") << "aac.flv"
                                             << "aac48mono.flv" << R::PartialFormatChange;
    QTest::newRow("the same format") << "aac.flv"
                                     << "aac.flv" << R::Written;
}

void TestFlvConverter::joinedRecordings() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(ConversionResult, result);
    QTemporaryDir dir;
    const QString joined = dir.filePath("joined.flv");
    QFile file(joined);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second file's tags after the first's, without its header.
    file.write(readAll(path(first)) + readAll(path(second)).mid(13));
    file.close();

    // The output goes beside the input under the same base name, joined.m4a in dir.
    MusicConversion conversion(InputKind::Flv);
    conversion.run(joined.toStdString(), std::nullopt);
    QCOMPARE(conversion.result(), result);
    const QString output = QString::fromStdString(conversion.outputPath());
    QCOMPARE(output, dir.filePath("joined.m4a"));
    const QList<Packet> firstPackets = FfmpegTools::audioPackets(path(first));
    const QList<Packet> written = FfmpegTools::audioPackets(output);
    if (result == R::Written) {
        // With the same format, the second recording's packets follow the first's.
        QCOMPARE(written, firstPackets + FfmpegTools::audioPackets(path(second)));
        return;
    }
    QCOMPARE(written, firstPackets);
    QCOMPARE(FfmpegTools::decoded(output), FfmpegTools::decoded(path(first)));
    // E.g. 174 packets: 174 * 1024 * 1000 / 44100 = 4040 ms in integer division, printed as 4.040;
    // 44100 is the rate of aac.flv, the first file in both rows.
    const qint64 playedMs = firstPackets.size() * 1024 * 1000 / 44100;
    QCOMPARE(qint64(conversion.detail().stoppedAtMs), playedMs);
    QCOMPARE(QString::fromStdString(ConversionTexts().result(conversion.result(), InputKind::Flv,
                                                             conversion.detail())),
             QString("Partial conversion: the audio format changes after %1 s of audio, only the "
                     "part before it was converted !")
                 .arg(playedMs / 1000.0, 0, 'f', 3));
}

// Runs with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFlvConverter)
#include "tst_flvconverter.moc"
