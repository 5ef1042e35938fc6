/*
 * Tests Mp4Converter by converting MP4 and MOV inputs into music files, then checking the boxes,
 * bytes and decoded audio that come out. Small inputs are assembled byte by byte from the box
 * helpers here (exampleTrack, twoTrackFragments, timedFragments, LargeFile) and converted in
 * memory through convertBytes, so each expected table entry, chunk offset and edit list can be
 * derived by hand. initTestCase first writes real files with ffmpeg and GStreamer, plus those
 * muxers_ makes, into a temporary folder; later slots convert those files from disk and probe the
 * results. Cut times are hundredths of a second throughout, so 100 means 1 s, which is 44100 units
 * at 44100 Hz.
 */
#include "BoxView.h"
#include "CountingSource.h"
#include "FfmpegTools.h"
#include "MemorySink.h"
#include "MemorySource.h"
#include "Mp4Converter.h"
#include "MusicFileWriter.h"
#include "OtherMuxers.h"
#include "OutputFile.h"

#include <QtTest>
#include <functional>

namespace {
using Words = QList<quint32>;
using R = ConversionResult;

// Encodes a 32-bit word big-endian, the byte order of every MP4 box field built here; 300, for
// example, gives the bytes 00 00 01 2C.
QByteArray be32(quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// The 32-bit size counts the 8-byte header as well as the content, then come the 4-character type
// and the content. type must point at 4 readable bytes; an empty content gives an 8-byte box.
QByteArray box(const char *type, const QByteArray &content) {
    return be32(quint32(content.size() + 8)) + QByteArray(type, 4) + content;
}

// A full box with a zero version-and-flags word before the words, so fullBox("stts", {1, 100,
// 1024}) is 8 + 4 + 12 = 24 bytes. Only version 0 without flags can be built this way; boxes that
// need flags are built with box and their flags word written out.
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
    // The whole input: ftyp, then mdat holding the samples, then moov, so the index comes last.
    QByteArray file;
    // The 100 samples in order, kept to compare with the output's mdat. Each starts with its
    // 1-based number in 4 big-endian bytes and is filled with that number's low byte, so no two
    // are alike.
    QList<QByteArray> samples;
};

// edts goes into the track after its header; timescale is the track's, with its AAC entry.
// editTables may change the five tables (stsd, stts, stsc, stsz, stco) before they are stored.
using TableEdit = std::function<void(QList<QByteArray> &)>;
// Builds a one-track AAC file. runs is a flat list of (first chunk, samples per chunk) pairs that
// becomes both the stsc table and the chunk layout of mdat. constantSizes picks between one stsz
// size shared by all samples and 100 listed sizes of 300. The mdhd duration stays 102400 = 100 ×
// 1024 units whatever timescale is given, and the movie keeps a timescale of 1000 with 2322 ms.
Fixture exampleTrack(const Words &runs, bool constantSizes, const char *headOnly = nullptr,
                     const QByteArray &edts = {}, quint32 timescale = 44100,
                     const TableEdit &editTables = {}) {
    Fixture fixture;
    // Each sample is 4 + 296 = 300 bytes, the size every stsz entry states.
    for (int i = 1; i <= 100; ++i)
        fixture.samples << (be32(quint32(i)) + QByteArray(296, char(i)));
    QList<int> chunkSamples;
    // Splits the 100 samples into chunks and records how many each chunk holds. For runs {1, 10}
    // that gives ten chunks of 10. For {1, 10, 6, 5} it gives five chunks of 10, then chunks of 5
    // until no samples are left. qMin with left lets a final chunk take fewer samples when they
    // run out.
    for (int run = 0, left = 100; left > 0; ++run) {
        const bool last = run + 2 >= runs.size();
        const int chunks = last ? INT_MAX : int(runs[run + 2] - runs[run]);
        for (int c = 0; c < chunks && left > 0; ++c) {
            chunkSamples << qMin(int(runs[run + 1]), left);
            left -= chunkSamples.last();
        }
    }
    const QByteArray ftyp = box("ftyp", "isom\0\0\0\0isom" + QByteArray());
    // Offset of the first sample: the end of ftyp plus the 8-byte mdat header, since mdat follows
    // ftyp directly.
    const qsizetype mediaStart = ftyp.size() + 8;
    // stco starts with its entry count. Each chunk's offset then adds 300 bytes for every sample
    // placed before it; with runs {1, 10} the second chunk lies at mediaStart + 3000.
    Words stco{quint32(chunkSamples.size())};
    for (int c = 0, before = 0; c < chunkSamples.size(); before += chunkSamples[c++])
        stco << quint32(mediaStart + 300 * before);
    // One stsc entry per pair, each naming sample description 1.
    Words stsc{quint32(runs.size() / 2)};
    for (int i = 0; i < runs.size(); i += 2)
        stsc << runs[i] << runs[i + 1] << 1;
    // Either a single size of 300 for all 100 samples, with no list after it, or size 0 followed
    // by a list of 100 entries of 300.
    Words stsz = constantSizes ? Words{300, 100} : Words{0, 100} + Words(100, 300);
    // Only a timescale of 48000 gets the second AAC configuration; any other timescale keeps the
    // first.
    const std::vector<uint8_t> stsd = timescale == 48000
                                          ? MusicFileWriter::aacDescription({0x11, 0x90})
                                          : MusicFileWriter::aacDescription({0x12, 0x10});
    // The five tables in stbl order: stsd, stts (one entry of 100 samples lasting 1024 units),
    // stsc, stsz and stco. editTables addresses them by index 0 to 4 in this order.
    QList<QByteArray> tables = {
        QByteArray(reinterpret_cast<const char *>(stsd.data()), qsizetype(stsd.size())),
        fullBox("stts", {1, 100, 1024}), fullBox("stsc", stsc), fullBox("stsz", stsz),
        fullBox("stco", stco)};
    if (editTables)
        editTables(tables);
    if (headOnly) {
        // The named table is dropped wherever it sits and an empty box of the same type goes last.
        // stbl, minf, mdia, trak and moov then all end at its 8-byte header, and nothing of its
        // entries exists to be read.
        tables.removeIf([&](const QByteArray &table) { return table.mid(4, 4) == headOnly; });
        tables << box(headOnly, {});
    }
    // join with no separator simply concatenates the tables.
    const QByteArray stbl = tables.join();
    // The same handler word that twoTrackFragments gives track 2, the audio track, follows a zero
    // pre-defined word; three reserved words come after it.
    const QByteArray hdlr = fullBox("hdlr", {0, 0x736f756e, 0, 0, 0});
    // After the version word: creation and modification times of 0, the track timescale, a
    // duration of 102400 units and a zero language word.
    const QByteArray mdhd = fullBox("mdhd", {0, 0, timescale, 102400, 0});
    // mvhd states a timescale of 1000 and a duration of 2322 ms, about 102400 / 44100 s; tkhd
    // gives track ID 1. edts goes between tkhd and mdia, where an edit list belongs in a trak.
    const QByteArray moov =
        box("moov", fullBox("mvhd", Words{0, 0, 1000, 2322} + Words(21, 0)) +
                        box("trak", fullBox("tkhd", Words{0, 0, 1} + Words(20, 0)) + edts +
                                        box("mdia", mdhd + hdlr + box("minf", box("stbl", stbl)))));
    // mdat holds the samples back to back in order, which is what makes the stco offsets computed
    // above right.
    fixture.file = ftyp + box("mdat", fixture.samples.join()) + moov;
    return fixture;
}

// Builds edts holding an elst with one entry. Version 1 stores the duration (movie units) and the
// media time (track units) in 64 bits each, version 0 in 32 bits each. The last word is the rate:
// integer part 1, fraction 0. A negative mediaTime keeps its two's-complement bits in either
// version.
QByteArray editList(int version, quint64 duration, qint64 mediaTime) {
    // Version byte, three zero flag bytes, then the entry count 1.
    QByteArray content = QByteArray(1, char(version)) + QByteArray(3, '\0') + be32(1);
    if (version == 1)
        content += be32(quint32(duration >> 32)) + be32(quint32(duration)) +
                   be32(quint32(quint64(mediaTime) >> 32)) + be32(quint32(mediaTime));
    else
        content += be32(quint32(duration)) + be32(quint32(mediaTime));
    return box("edts", box("elst", content + be32(0x10000)));
}

// Two tracks in movie fragments, video (track 1) and AAC audio (track 2): one fragment whose
// video run comes first. audioBase: 0 for a track fragment without a base (its data follows
// the video's), else an explicit base pointing at a second mdat that holds the audio.
struct FragmentFixture {
    // The complete input file.
    QByteArray file;
    // The three audio samples, which the output mdat must hold and nothing else.
    QByteArray audio;
};

// Builds two tracks whose stbl tables are empty, so every sample comes from a single moof. trex
// gives track 1 default samples of 500 bytes and track 2 default samples of 300 bytes, each
// lasting 1024 units. The video run states a data offset from the moof's start and counts 2
// samples (1000 bytes). The audio run has no data offset and counts 3 samples.
FragmentFixture twoTrackFragments(bool explicitBase) {
    FragmentFixture fixture;
    QByteArray video(1000, 'v');
    // Three audio samples of 300 bytes, each marked by a first word of 0xA0 + i and filled with
    // that byte.
    for (int i = 0; i < 3; ++i)
        fixture.audio += be32(quint32(0xA0 + i)) + QByteArray(296, char(0xA0 + i));
    const std::vector<uint8_t> stsd = MusicFileWriter::aacDescription({0x12, 0x10});
    // Tables with zero entries, so no sample is described in the moov index.
    const QByteArray emptyTables =
        QByteArray(reinterpret_cast<const char *>(stsd.data()), qsizetype(stsd.size())) +
        fullBox("stts", {0}) + fullBox("stsc", {0}) + fullBox("stsz", {0, 0}) +
        fullBox("stco", {0});
    // Track builder: only the ID and the handler vary. Both tracks get timescale 44100 and an mdhd
    // duration of 0.
    const auto trak = [&](quint32 id, quint32 handler) {
        return box("trak", fullBox("tkhd", Words{0, 0, id} + Words(20, 0)) +
                               box("mdia", fullBox("mdhd", {0, 0, 44100, 0, 0}) +
                                               fullBox("hdlr", {0, handler, 0, 0, 0}) +
                                               box("minf", box("stbl", emptyTables))));
    };
    // One trex per track in mvex: track ID, description index 1, default duration 1024, default
    // size (500 for track 1, 300 for track 2) and default flags 0.
    const QByteArray moov = box("moov", fullBox("mvhd", Words{0, 0, 1000, 0} + Words(21, 0)) +
                                            trak(1, 0x76696465) + trak(2, 0x736f756e) +
                                            box("mvex", fullBox("trex", {1, 1, 1024, 500, 0}) +
                                                            fullBox("trex", {2, 1, 1024, 300, 0})));
    const QByteArray ftyp = box("ftyp", "isom\0\0\0\0isom" + QByteArray());
    // moof builder. The video tfhd has flags 0 and its trun has flag 1, data offset present. The
    // audio trun has flags 0, so its data begins where the video run's data ended. With
    // explicitBase the audio tfhd instead carries flag 1 and a 64-bit base-data-offset.
    const auto moofWith = [&](quint32 videoOffset, quint64 audioAt) {
        const QByteArray audioHeader =
            explicitBase ? box("tfhd", be32(1) + be32(2) + be32(quint32(audioAt >> 32)) +
                                           be32(quint32(audioAt)))
                         : fullBox("tfhd", {2});
        return box("moof",
                   fullBox("mfhd", {1}) +
                       box("traf", fullBox("tfhd", {1}) +
                                       box("trun", be32(0x000001) + be32(2) + be32(videoOffset))) +
                       box("traf", audioHeader + box("trun", be32(0) + be32(3))));
    };
    // Sizes do not depend on the offsets: build once to measure, then for real.
    const qsizetype moofSize = moofWith(0, 0).size();
    // The moof comes right after ftyp and moov.
    const qsizetype moofAt = ftyp.size() + moov.size();
    // With an explicit base, the first mdat holds the video plus 900 filler bytes, as many as the
    // audio has, so following the video's data lands on filler. Without a base it holds the video
    // and then the audio.
    const QByteArray first = explicitBase ? video + QByteArray(900, 'x') : video + fixture.audio;
    // Offset of the second mdat's first content byte: past the moof, the first mdat's 8-byte
    // header and content, and the second mdat's 8-byte header.
    const quint64 secondAt = quint64(moofAt + moofSize + 8 + first.size() + 8);
    // A videoOffset of moofSize + 8 points at the first content byte of the mdat that follows the
    // moof.
    fixture.file = ftyp + moov + moofWith(quint32(moofSize + 8), secondAt) + box("mdat", first);
    if (explicitBase)
        fixture.file += box("mdat", fixture.audio);
    return fixture;
}

// A fragmented file whose tracks start where their first fragments' decode times (version-1
// tfdt) say: 100 AAC frames of 300 bytes at 44100 Hz (track 2, edts placed in its trak) and,
// unless videoTime is negative, a video track at 90000 units per second (track 1) with 25
// frames of 3600 units, each track in a fragment of its own (the video's left out unless
// videoFragment).
Fixture timedFragments(qint64 videoTime, quint64 audioTime, const QByteArray &edts,
                       bool videoFragment = true) {
    // Holds the file and the 100 audio samples for comparing with the output.
    Fixture fixture;
    // The same 100 numbered samples as exampleTrack.
    for (int i = 1; i <= 100; ++i)
        fixture.samples << (be32(quint32(i)) + QByteArray(296, char(i)));
    const std::vector<uint8_t> stsd = MusicFileWriter::aacDescription({0x12, 0x10});
    const QByteArray emptyTables =
        QByteArray(reinterpret_cast<const char *>(stsd.data()), qsizetype(stsd.size())) +
        fullBox("stts", {0}) + fullBox("stsc", {0}) + fullBox("stsz", {0, 0}) +
        fullBox("stco", {0});
    // Track builder with its own timescale and an edit box placed after tkhd. All its tables are
    // empty, so samples exist only in fragments.
    const auto trak = [&](quint32 id, quint32 handler, quint32 timescale, const QByteArray &edit) {
        return box("trak", fullBox("tkhd", Words{0, 0, id} + Words(20, 0)) + edit +
                               box("mdia", fullBox("mdhd", {0, 0, timescale, 0, 0}) +
                                               fullBox("hdlr", {0, handler, 0, 0, 0}) +
                                               box("minf", box("stbl", emptyTables))));
    };
    // A negative videoTime leaves the video trak out entirely, while both trex boxes stay in mvex.
    const bool video = videoTime >= 0;
    // trex: 3600 units and 500 bytes for each video sample, 1024 units and 300 bytes for each
    // audio sample. 25 × 3600 units at 90000 per second make the video last 1 s.
    const QByteArray moov =
        box("moov", fullBox("mvhd", Words{0, 0, 1000, 0} + Words(21, 0)) +
                        (video ? trak(1, 0x76696465, 90000, {}) : QByteArray()) +
                        trak(2, 0x736f756e, 44100, edts) +
                        box("mvex", fullBox("trex", {1, 1, 3600, 500, 0}) +
                                        fullBox("trex", {2, 1, 1024, 300, 0})));
    // Data offsets count from the moof (default-base-is-moof): the data follows its mdat
    // header.
    const auto fragment = [](quint32 id, quint64 time, quint32 count, const QByteArray &data) {
        // The version word 0x01000000 makes tfdt version 1, so the decode time is written as two
        // 32-bit halves.
        const QByteArray tfdt =
            box("tfdt", be32(0x01000000) + be32(quint32(time >> 32)) + be32(quint32(time)));
        // tfhd flags set default-base-is-moof and nothing else. trun has flag 1, a data offset,
        // and count samples of the trex default size. The mfhd sequence number is the track ID.
        const auto moofWith = [&](quint32 offset) {
            return box("moof",
                       fullBox("mfhd", {id}) +
                           box("traf", box("tfhd", be32(0x020000) + be32(id)) + tfdt +
                                           box("trun", be32(1) + be32(count) + be32(offset))));
        };
        // Measured once with offset 0, since the offset field has a fixed width.
        const qsizetype moofSize = moofWith(0).size();
        return moofWith(quint32(moofSize + 8)) + box("mdat", data);
    };
    // The 12-byte length is given explicitly, so the ftyp content keeps its zero bytes.
    fixture.file = box("ftyp", QByteArray("isom\0\0\0\0isom", 12)) + moov;
    // The video samples are filler 'v' bytes. With videoFragment false the video track is still in
    // moov but has no samples anywhere.
    if (video && videoFragment)
        fixture.file += fragment(1, quint64(videoTime), 25, QByteArray(25 * 500, 'v'));
    // The audio fragment always comes last.
    fixture.file += fragment(2, audioTime, 100, fixture.samples.join());
    return fixture;
}

// ffmpeg arguments for an AAC file of noise; options go to the noise source.
QStringList noise(const QString &options, const QStringList &output) {
    // Amplitude 0.3 and a 6 s duration come first among the noise source's options, ahead of the
    // caller's.
    return QStringList{"-f", "lavfi", "-i", "anoisesrc=a=0.3:d=6:" + options, "-c:a", "aac"} +
           output;
}

// A file of more than 4 GiB that exists only as far as it is read: a 64-bit mdat whose
// bytes follow a pattern, then the index given.
class LargeFile : public ByteSource {
public:
    // Offset of the index: 5 GiB past the 36-byte head, which is a 20-byte ftyp and a 16-byte mdat
    // header. The mdat therefore runs from offset 20 up to here.
    static constexpr quint64 indexAt = (quint64(5) << 30) + 36;
    explicit LargeFile(const QByteArray &index) : index_(index) {}
    // Computes a byte from its offset alone, so the test can recompute what any stretch of the
    // mdat must hold without storing it.
    static uint8_t patternAt(quint64 offset) { return uint8_t(offset * 7 + (offset >> 13)); }
    // The file ends right after the index.
    uint64_t size() const override { return indexAt + quint64(index_.size()); }
    // Fills destination offset by offset: head bytes first, pattern bytes up to indexAt, then
    // index bytes. Fails for any range that reaches past size().
    bool read(uint64_t offset, void *destination, size_t length) override {
        // Compares length with size() - offset rather than computing offset + length, which could
        // wrap for huge values.
        if (offset > size() || length > size() - offset)
            return false;
        auto *out = static_cast<uint8_t *>(destination);
        // Rebuilt on every read: a 20-byte ftyp, then the 16-byte header of a 64-bit mdat whose
        // size, indexAt - 20, reaches exactly to the index.
        const QByteArray head = box("ftyp", "isomisom" + QByteArray(4, '\0')) +
                                QByteArray::fromHex("000000016d646174") +
                                be32(quint32((indexAt - 20) >> 32)) + be32(quint32(indexAt - 20));
        // One loop step per byte read, so large reads cost time in proportion.
        for (size_t i = 0; i < length; ++i) {
            const quint64 at = offset + i;
            out[i] = at < quint64(head.size()) ? uint8_t(head[qsizetype(at)])
                     : at >= indexAt           ? uint8_t(index_[qsizetype(at - indexAt)])
                                               : patternAt(at);
        }
        return true;
    }

private:
    // Only the index is stored; every byte before it is computed when read.
    QByteArray index_;
};

// Two decodings of 16-bit samples are alike when they are as long and no sample differs by
// more than rounding.
bool samplesAlike(const QByteArray &played, const QByteArray &source) {
    // A length mismatch, or nothing decoded at all, counts as unlike.
    if (played.size() != source.size() || played.isEmpty())
        return false;
    // Samples are little-endian 16-bit, low byte first, and a trailing odd byte is not compared. A
    // difference of up to 2 between two samples counts as rounding.
    for (qsizetype i = 0; i + 1 < source.size(); i += 2) {
        const int a = qint16(quint16(uchar(played[i])) | quint16(uchar(played[i + 1])) << 8);
        const int b = qint16(quint16(uchar(source[i])) | quint16(uchar(source[i + 1])) << 8);
        if (qAbs(a - b) > 2)
            return false;
    }
    return true;
}

// Returns the file's whole contents, or an empty array when it cannot be opened.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Converts bytes in memory with the title "Title" and the artist "Artist", stores the converter's
// result through result and returns what the converter wrote to the sink. cutStart and cutEnd are
// hundredths of a second and take effect only when cut is set, as the "cut flag off" row shows.
QByteArray convertBytes(const QByteArray &input, quint32 cutStart, quint32 cutEnd, bool cut,
                        ConversionResult *result) {
    MemorySource source(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    MemorySink sink;
    Mp4Converter converter;
    converter.convert(source, sink, cutStart, cutEnd, cut, MusicTags::titled("Title", "Artist"));
    *result = converter.result();
    return QByteArray(reinterpret_cast<const char *>(sink.bytes().data()),
                      qsizetype(sink.bytes().size()));
}
} // namespace

// The slots run in declaration order after initTestCase. The disk-based slots read the files it
// makes; the slots built on in-memory fixtures need none of them.
class TestMp4Converter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cutArithmetic_data();
    void cutArithmetic();
    void realFiles_data();
    void realFiles();
    void refusals_data();
    void refusals();
    void keepsTheInputsTags();
    void beyondFourGigabytes();
    void readsOnlyIndexAndAudio();
    void openFailures();
    void nextFreeNameOnDisk();
    void nextFreeName_data();
    void nextFreeName();
    void brokenInputs_data();
    void brokenInputs();
    void brokenInputLeavesNoFile();
    void headOnlyTable_data();
    void headOnlyTable();
    void fragmentBaseOffsets_data();
    void fragmentBaseOffsets();
    void editLists_data();
    void editLists();
    void sampleWithoutDuration_data();
    void sampleWithoutDuration();
    void sampleExactCut_data();
    void sampleExactCut();
    void choosesThePlayedTrack_data();
    void choosesThePlayedTrack();
    void fragmentEntries_data();
    void fragmentEntries();
    void albumYearAndCover();
    void cutShortInputs_data();
    void cutShortInputs();
    void sampleEntriesAndSizes_data();
    void sampleEntriesAndSizes();
    void fragmentStarts_data();
    void fragmentStarts();

private:
    // A path inside the temporary folder that initTestCase fills.
    QString path(const QString &name) const { return dir_.filePath(name); }

    // QTemporaryDir removes the folder and its files when the test object is destroyed.
    QTemporaryDir dir_;
    // Makes the inputs that come from other muxers and gives the reason when a row needing one has
    // to be skipped.
    OtherMuxers muxers_;
};

// Stops at once if the ffmpeg tools are missing, since every input below is made with them.
void TestMp4Converter::initTestCase() {
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(dir_.isValid());
    const QString video = "testsrc=size=320x240:rate=25:duration=4";
    // Each list is one ffmpeg command line whose last argument is the output path.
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
        // Noise, so that no two packets are alike.
        noise("r=96000", {"-ac", "2", path("r96.mp4")}),
        noise("r=88200", {"-ac", "2", path("r88.mp4")}),
        noise("d=10:r=22050", {path("ten.mp4")}),
        // Tones, not noise: the decoder fills noise bands with its own random numbers.
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=12", "-f", "lavfi", "-i",
         "sine=frequency=1250:duration=12", "-filter_complex", "amerge", "-c:a", "aac",
         path("twelve.mp4")},
        {"-itsoffset", "2", "-f", "lavfi", "-i", "anoisesrc=d=6:a=0.3", "-c:a", "aac",
         path("delayed.mp4")},
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=10", "-f", "lavfi", "-i",
         "anoisesrc=d=10:a=0.3", "-c:v", "mpeg4", "-g", "30", "-c:a", "aac", "-movflags",
         "frag_keyframe", path("fragments.mp4")},
        noise("d=10", {"-movflags", "frag_keyframe+empty_moov", path("empty_moov.mp4")}),
        noise("d=10", {"-movflags", "+dash", path("dash.mp4")}),
        noise("d=4", {"-f", "ismv", path("ismv.mp4")}),
        {"-f", "lavfi", "-i", "anoisesrc=d=4:a=0.3", "-f", "lavfi", "-i", "anoisesrc=d=4:a=0.2",
         "-map", "0", "-map", "1", "-c:a:0", "ac3", "-c:a:1", "aac", path("ac3_aac.mp4")},
        {"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libmp3lame", path("mp3.mp4")},
        noise("d=2", {"-metadata", "title=Own Title", "-metadata", "artist=Own Artist",
                      path("tagged.mp4")}),
        // QuickTime sound descriptions: version 1 with a wave box, version 2 above 16 bits.
        noise("d=4", {path("ffmpeg.mov")}),
        noise("d=3:r=96000", {"-ac", "2", path("r96.mov")}),
        // Two AAC tracks, the second the default one: players play it.
        {"-f", "lavfi", "-i", "anoisesrc=d=3:a=0.3", "-f", "lavfi", "-i", "sine=duration=3", "-map",
         "0", "-map", "1", "-c:a", "aac", "-disposition:a:0", "0", "-disposition:a:1", "default",
         path("second_default.mp4")},
        {"-f", "lavfi", "-i", "anoisesrc=d=3:a=0.3", "-f", "lavfi", "-i", "sine=duration=3", "-map",
         "0", "-map", "1", "-c:a", "aac", path("first_default.mp4")},
    };
    // A failure stops initTestCase at the first input that could not be made, and QtTest then runs
    // none of the other slots.
    for (const QStringList &args : inputs) {
        const QString error = FfmpegTools::make(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // An hour at 22050 Hz, made cheaply by repeating ten seconds.
    const QString hour = FfmpegTools::make(
        {"-stream_loop", "359", "-i", path("ten.mp4"), "-c", "copy", path("hour.mp4")});
    QVERIFY2(hour.isEmpty(), qPrintable(hour));
    // Over 429 s at 10 MHz: durations beyond 32 bits.
    for (const QStringList &args :
         {QStringList{"-stream_loop", "44", "-i", path("ten.mp4"), "-c", "copy", "-f", "ismv",
                      path("ismv_long.mp4")},
          QStringList{"-i", path("twelve.mp4"), "-c", "copy", "-f", "ismv", path("twelve.ismv")}}) {
        // ismv_long.mp4 is 45 plays of ten.mp4, 450 s. At 10 MHz that is 4.5 × 10^9 units, beyond
        // 2^32 units, which is about 429.5 s.
        const QString error = FfmpegTools::make(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The common GStreamer source is 200 buffers of white noise; each pipeline then encodes AAC
    // and muxes it its own way.
    const QString source = "audiotestsrc num-buffers=200 wave=white-noise ! ";
    const QStringList pipelines = {
        source +
            "audio/x-raw,rate=96000,channels=2 ! avenc_aac ! aacparse ! mp4mux ! "
            "filesink location=" +
            path("gst96.mp4"),
        source + "avenc_aac ! aacparse ! mp4mux trak-timescale=90000 ! filesink location=" +
            path("gst90k.mp4"),
        source + "avenc_aac ! aacparse ! mp4mux fragment-duration=1000 ! filesink location=" +
            path("gstfrag.mp4"),
        source + "avenc_aac ! aacparse ! qtmux ! filesink location=" + path("gstqt.mp4"),
        source +
            "audio/x-raw,rate=96000,channels=2 ! avenc_aac ! aacparse ! qtmux ! "
            "filesink location=" +
            path("gstqt96.mov"),
        source + "avenc_aac ! aacparse ! mp4mux trak-timescale=1000000 ! filesink location=" +
            path("gst1m.mp4"),
        "audiotestsrc num-buffers=600 freq=440 ! avenc_aac ! aacparse ! mp4mux "
        "trak-timescale=1000000 ! filesink location=" +
            path("gst1m_tone.mp4"),
    };
    // Each pipeline must run without an error text.
    for (const QString &pipeline : pipelines) {
        const QString error = FfmpegTools::makeWithGstreamer(pipeline);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // muxers_ writes its inputs into the same folder; an error text fails the test case.
    const QString other = muxers_.make(dir_.path());
    QVERIFY2(other.isEmpty(), qPrintable(other));
    // notes.mp4 is plain text. half.mp4 is the first half of audio.mp4, which refusals expects to
    // be cut short before its index.
    const QByteArray whole = readAll(path("audio.mp4"));
    for (const auto &[name, bytes] : {std::pair{"notes.mp4", QByteArray("not an mp4 file at all")},
                                      std::pair{"half.mp4", whole.left(whole.size() / 2)}}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}

// runs and constantSizes shape exampleTrack. first and last are the 1-based samples the output
// keeps. stsc is the expected table: its count, then (first chunk, samples per chunk, description)
// triples.
void TestMp4Converter::cutArithmetic_data() {
    QTest::addColumn<Words>("runs");
    QTest::addColumn<bool>("constantSizes");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<Words>("stsc");

    // Ten chunks of ten samples.
    const Words tens{1, 10};
    // The uncut output lists its last chunk in an entry of its own, even though it holds the same
    // 10 samples. Every row keeps this rule: the last output chunk always starts an entry.
    const Words whole{2, 1, 10, 1, 10, 10, 1};
    // The sample before the one the start falls in is kept for the decoder.
    QTest::newRow("no cut") << tens << false << 0u << 0u << false << 1 << 100 << whole;
    // 1 s is 44100 units, inside sample 44, since 43 × 1024 = 44032; the sample before it, 43, is
    // also kept. 2 s is 88200 units, inside sample 87 (86 × 1024 = 88064). The output chunks are
    // samples 43–50 from source chunk 5 (8 samples), three full chunks for 51–80, and 81–87 (7
    // samples) last.
    QTest::newRow("1 s to 2 s") << tens << false << 100u << 200u << true << 43 << 87
                                << Words{3, 1, 8, 1, 2, 10, 1, 5, 7, 1};
    // From 0 there is no sample before sample 1, so first is 1. Chunks 1–8 hold 10 samples each,
    // and chunk 9 holds 81–87.
    QTest::newRow("0 s to 2 s") << tens << false << 0u << 200u << true << 1 << 87
                                << Words{2, 1, 10, 1, 9, 7, 1};
    // 5 s lies past the 2.32 s stored, so the cut runs to sample 100. Chunks 2–5 hold 10 each, and
    // chunk 6, holding 91–100, gets its own entry.
    QTest::newRow("1 s to 5 s") << tens << false << 100u << 500u << true << 43 << 100
                                << Words{3, 1, 8, 1, 2, 10, 1, 6, 10, 1};
    // With the cut flag off, the start and end are ignored and all 100 samples are kept.
    QTest::newRow("cut flag off") << tens << false << 100u << 200u << false << 1 << 100 << whole;
    // 1.07 s is 47187 units, inside sample 47 (46 × 1024 = 47104). Samples 43–47 all come from
    // source chunk 5 and make one output chunk.
    QTest::newRow("1.00 s to 1.07 s")
        << tens << false << 100u << 107u << true << 43 << 47 << Words{1, 1, 5, 1};
    // The same cut from a track with one stsz size for all samples must give exactly the output of
    // the row with listed sizes.
    QTest::newRow("one size for all")
        << tens << true << 100u << 200u << true << 43 << 87 << Words{3, 1, 8, 1, 2, 10, 1, 5, 7, 1};
    // The source's next run starts at the second output chunk: one entry for it, not two.
    QTest::newRow("run at second chunk") << Words{1, 10, 6, 5} << false << 100u << 200u << true
                                         << 43 << 87 << Words{3, 1, 8, 1, 2, 5, 1, 9, 2, 1};
    // Both this row and the one before use runs {1, 10, 6, 5}: source chunks 1–5 hold 10 samples
    // each (1–50), and the later chunks hold 5 each from sample 51. Keeping 43–87 gives 43–50,
    // then seven chunks of 5 for 51–85, then 86–87. Here 1.21 s is 53361 units, inside sample 53
    // (52 × 1024 = 53248), so 43–50 and 51–53 make two chunks.
    QTest::newRow("two output chunks") << Words{1, 10, 6, 5} << false << 100u << 121u << true << 43
                                       << 53 << Words{2, 1, 8, 1, 2, 3, 1};
}

// Converts exampleTrack with the row's cut. Then checks each output table, the movie and media
// durations, the edit list, the copied sample description, and the bytes behind every chunk
// offset.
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
    ConversionResult result = R::NotRun;
    const QByteArray out = convertBytes(fixture.file, cutStart, cutEnd, cut, &result);
    QCOMPARE(result, R::Written);

    const BoxView view(out);
    // Number of samples kept, e.g. 45 for samples 43 to 87.
    const quint32 kept = quint32(last - first + 1);
    const QString stbl = "moov/trak/mdia/minf/stbl/";
    // All kept samples keep their 1024-unit durations, in a single stts entry.
    QCOMPARE(BoxView::entries(view.box(stbl + "stts")), (Words{1, kept, 1024}));
    QCOMPARE(BoxView::entries(view.box(stbl + "stsc")), stsc);
    QCOMPARE(BoxView::entries(view.box(stbl + "stsz")), Words{kept} + Words(kept, 300));
    // The output movie counts in the track's 44100 Hz rather than the source's 1000; the timescale
    // is at byte 20 of mvhd.
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 20), 44100u);
    // The media duration, at byte 24 of mdhd, covers whole kept frames: 45 × 1024 = 46080 for
    // samples 43–87.
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 24), kept * 1024);
    // An edit list plays the cut from its exact sample for exactly its length.
    const quint32 from = cutStart * 441;
    // The end is clamped to the 102400 units stored, so "1 s to 5 s" plays 102400 − 44100 = 58300.
    // An uncut output lasts as long as all its kept frames.
    const quint32 played = cut ? qMin(cutEnd * 441, 102400u) - from : kept * 1024;
    // The mvhd duration, at byte 24, counts in the 44100 timescale checked above.
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 24), played);
    const QByteArray elst = view.box("moov/trak/edts/elst");
    // The media time is how far into the first kept sample the cut starts; for "1 s to 2 s" that
    // is 44100 − 42 × 1024 = 1092. An uncut output has no edit list.
    if (cut)
        QCOMPARE(BoxView::entries(elst), (Words{1, played, from - (first - 1) * 1024, 0x10000}));
    else
        QVERIFY(elst.isEmpty());
    // The sample description is copied unchanged from the source.
    QCOMPARE(view.box(stbl + "stsd"), BoxView(fixture.file).box(stbl + "stsd"));

    // The expected mdat content: the kept samples back to back.
    const QByteArray media = fixture.samples.mid(first - 1, last - first + 1).join();
    const qsizetype mdat = view.offset("mdat");
    // mdat's size covers only those samples and its 8-byte header.
    QCOMPARE(BoxView::u32(out, mdat), quint32(media.size() + 8));
    QCOMPARE(out.mid(mdat + 8, media.size()), media);
    // A 24-byte box named mfra follows mdat directly and ends the file.
    QCOMPARE(view.offset("mfra"), mdat + 8 + media.size());
    QCOMPARE(out.size(), mdat + 8 + media.size() + 24);

    // Chunk offsets point at the kept samples of each chunk, the first right after mdat's
    // header.
    const Words stco = BoxView::entries(view.box(stbl + "stco"));
    // Word 0 of stco is its count, so the first offset is word 1, and it must point right after
    // mdat's header.
    QCOMPARE(stco.value(1), quint32(mdat + 8));
    const Words entries = stsc.mid(1);
    // Walks output chunks 1 onward; e marks the stsc triple in force and moves on when chunk c
    // reaches the next triple's first chunk. Each chunk offset must point at its first sample's
    // bytes, and the sample number then grows by the triple's samples per chunk. For "1 s to 2 s"
    // the chunks start at samples 43, 51, 61, 71 and 81.
    for (int c = 1, sample = first, e = 0; c < stco.size(); ++c) {
        if (e + 3 < entries.size() && quint32(c) >= entries[e + 3])
            e += 3;
        QCOMPARE(out.mid(stco[c], 300), fixture.samples[sample - 1]);
        sample += int(entries[e + 1]);
    }
}

// input is a file in the temporary folder. stream picks among the input's audio streams for the
// packet and sample counts. start and stop are in seconds. rate and channels are what the output
// must declare.
void TestMp4Converter::realFiles_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("stream"); // the AAC one among the audio streams
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop"); // negative: no cut
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    // An uncut row passes a stop of -1 and is converted whole.
    QTest::newRow("audio only") << "audio.mp4" << 0 << 0.0 << -1.0 << 44100 << 2;
    QTest::newRow("audio only, cut") << "audio.mp4" << 0 << 0.5 << 1.5 << 44100 << 2;
    QTest::newRow("second track, 48 kHz mono")
        << "video_audio.mp4" << 0 << 0.0 << -1.0 << 48000 << 1;
    QTest::newRow("second track, cut") << "video_audio.mp4" << 0 << 1.0 << 2.37 << 48000 << 1;
    // The stop at 9 s lies past the 4 s input, so the cut runs to the end of the audio.
    QTest::newRow("second track, cut to the end")
        << "video_audio.mp4" << 0 << 1.23 << 9.0 << 48000 << 1;
    QTest::newRow("index first, cut") << "faststart.mp4" << 0 << 0.2 << 2.5 << 22050 << 1;
    QTest::newRow("96 kHz") << "r96.mp4" << 0 << 0.0 << -1.0 << 96000 << 2;
    QTest::newRow("96 kHz, cut") << "r96.mp4" << 0 << 1.0 << 3.0 << 96000 << 2;
    QTest::newRow("88.2 kHz, cut") << "r88.mp4" << 0 << 1.0 << 3.0 << 88200 << 2;
    // hour.mp4 is ten.mp4 played 360 times. A cut at 3540 s, near its end, checks sample numbers
    // in the tens of millions.
    QTest::newRow("22050 Hz, late cut in an hour")
        << "hour.mp4" << 0 << 3540.0 << 3545.0 << 22050 << 1;
    // delayed.mp4 starts its audio 2 s in. realFiles takes that start from ffprobe's start_time
    // for the stream.
    QTest::newRow("delayed by an edit list, cut") << "delayed.mp4" << 0 << 3.0 << 5.0 << 48000 << 1;
    // The cut starts before the audio does, so playing begins where the audio begins.
    QTest::newRow("delayed, cut before the audio starts")
        << "delayed.mp4" << 0 << 1.0 << 2.5 << 48000 << 1;
    QTest::newRow("fragments after a populated moov")
        << "fragments.mp4" << 0 << 0.0 << -1.0 << 48000 << 1;
    QTest::newRow("fragments after a populated moov, cut")
        << "fragments.mp4" << 0 << 2.0 << 6.5 << 48000 << 1;
    QTest::newRow("empty moov") << "empty_moov.mp4" << 0 << 0.0 << -1.0 << 48000 << 1;
    QTest::newRow("empty moov, cut") << "empty_moov.mp4" << 0 << 3.3 << 4.4 << 48000 << 1;
    QTest::newRow("dash") << "dash.mp4" << 0 << 0.0 << -1.0 << 48000 << 1;
    QTest::newRow("ismv, cut") << "ismv.mp4" << 0 << 1.0 << 2.0 << 48000 << 1;
    QTest::newRow("ismv longer than 32 bits of its units")
        << "ismv_long.mp4" << 0 << 0.0 << -1.0 << 22050 << 1;
    QTest::newRow("ismv longer than 32 bits of its units, late cut")
        << "ismv_long.mp4" << 0 << 440.0 << 442.5 << 22050 << 1;
    QTest::newRow("ffmpeg MOV, cut") << "ffmpeg.mov" << 0 << 0.5 << 2.5 << 48000 << 1;
    QTest::newRow("ffmpeg MOV, 96 kHz") << "r96.mov" << 0 << 0.0 << -1.0 << 96000 << 2;
    // stream 1 selects the second AAC stream, the default one, as the one expected in the output.
    QTest::newRow("second AAC track the default")
        << "second_default.mp4" << 1 << 0.0 << -1.0 << 44100 << 1;
    // stream 1 because the AAC stream comes after the AC-3 one among the audio streams.
    QTest::newRow("AC-3 before AAC") << "ac3_aac.mp4" << 1 << 0.0 << -1.0 << 48000 << 1;
    QTest::newRow("GStreamer, 96 kHz") << "gst96.mp4" << 0 << 0.5 << 1.5 << 96000 << 2;
    QTest::newRow("GStreamer, track timescale 90000")
        << "gst90k.mp4" << 0 << 1.0 << 3.0 << 44100 << 1;
    QTest::newRow("GStreamer, fragments") << "gstfrag.mp4" << 0 << 1.0 << 3.0 << 44100 << 1;
    QTest::newRow("GStreamer, QuickTime") << "gstqt.mp4" << 0 << 0.0 << -1.0 << 44100 << 1;
    QTest::newRow("GStreamer, QuickTime, 96 kHz") << "gstqt96.mov" << 0 << 0.5 << 1.5 << 96000 << 2;
    QTest::newRow("GStreamer, track timescale 1000000, cut")
        << "gst1m.mp4" << 0 << 1.0 << 3.0 << 44100 << 1;
    // The rows from here on use inputs made by muxers_ and are skipped when it gives a reason.
    QTest::newRow("VLC, MOV") << "vlc.mov" << 0 << 0.0 << -1.0 << 44100 << 2;
    QTest::newRow("VLC, MP4, cut") << "vlc.mp4" << 0 << 1.0 << 3.5 << 44100 << 2;
    QTest::newRow("VLC, fragments") << "vlc-fragments.mp4" << 0 << 0.0 << -1.0 << 44100 << 2;
    QTest::newRow("HandBrake, MP4") << "handbrake.mp4" << 0 << 0.0 << -1.0 << 44100 << 2;
    QTest::newRow("HandBrake, MP4, cut") << "handbrake.mp4" << 0 << 1.0 << 3.0 << 44100 << 2;
    QTest::newRow("HandBrake, M4V, cut") << "handbrake.m4v" << 0 << 0.5 << 5.0 << 48000 << 1;
    QTest::newRow("mp4-muxer, index last") << "mp4-muxer.mp4" << 0 << 0.0 << -1.0 << 44100 << 2;
    QTest::newRow("mp4-muxer, index first, cut")
        << "mp4-muxer-faststart.mp4" << 0 << 1.0 << 4.0 << 44100 << 2;
    QTest::newRow("mp4-muxer, fragments")
        << "mp4-muxer-fragments.mp4" << 0 << 0.0 << -1.0 << 44100 << 2;
    QTest::newRow("mp4-muxer, fragments, cut")
        << "mp4-muxer-fragments.mp4" << 0 << 2.0 << 5.0 << 44100 << 2;
    QTest::newRow("mux.js, fragments") << "muxjs.mp4" << 0 << 0.0 << -1.0 << 44100 << 2;
    QTest::newRow("mux.js, fragments, cut") << "muxjs.mp4" << 0 << 1.0 << 3.0 << 44100 << 2;
}

// Converts the row's file into the temporary folder and checks the output with ffprobe, GStreamer
// and mediaInfo: one AAC stream at the row's rate and channel count, the tags given, the packets
// kept, and how many samples play.
void TestMp4Converter::realFiles() {
    QFETCH(QString, input);
    QFETCH(int, stream);
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(int, rate);
    QFETCH(int, channels);
    // An empty skip reason means the input exists.
    const QString skip = muxers_.skipReason(input);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    // A title of non-ASCII UTF-8 bytes, which must reach the output tags unchanged.
    const QByteArray title = "Caf\xC3\xA9 \xE2\x98\x95";
    // Each row writes its own file, named after the input, start and stop.
    const QString output = path(QString("%1 %2 %3.m4a").arg(input).arg(start).arg(stop));
    const bool cut = stop >= 0;
    Mp4Converter converter;
    // Times go in as rounded hundredths, so 2.37 s becomes 237; an uncut row passes an end of 0.
    converter.convert(QFile::encodeName(path(input)).constData(),
                      QFile::encodeName(output).constData(), quint32(qRound(start * 100)),
                      cut ? quint32(qRound(stop * 100)) : 0, cut,
                      MusicTags::titled(title.toStdString(), "The Band"));
    QCOMPARE(converter.result(), R::Written);
    // The requested name was free, so the output keeps it.
    QCOMPARE(QString::fromLocal8Bit(converter.outputPath()), output);

    // The output must hold exactly one stream, the AAC audio, whatever other tracks the input had.
    const QJsonObject probe = FfmpegTools::probe(output);
    const QJsonArray streams = probe["streams"].toArray();
    QCOMPARE(streams.size(), 1);
    const QJsonObject audio = streams[0].toObject();
    QCOMPARE(audio["codec_name"].toString(), QString("aac"));
    QCOMPARE(audio["sample_rate"].toString().toInt(), rate);
    QCOMPARE(audio["channels"].toInt(), channels);
    const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["title"].toString(), QString::fromUtf8(title));
    QCOMPARE(tags["artist"].toString(), QString("The Band"));

    // This ffmpeg measures a fragment's run without a data offset from the fragment's start
    // even after another track's run; GStreamer reads such a source right.
    const bool misreadByFfmpeg = input == "vlc-fragments.mp4";
    const Discovered discovered = FfmpegTools::discover(output);
    QCOMPARE(discovered.codec, QString("MPEG-4 AAC"));
    QCOMPARE(discovered.rate, rate);
    QCOMPARE(discovered.channels, channels);
    // An ISO sample entry MediaInfo reads: rate and channels as the stream has them.
    const Discovered info = FfmpegTools::mediaInfo(output);
    QCOMPARE(info.rate, rate);
    QCOMPARE(info.channels, channels);
    qint64 played = 0; // samples a player plays from the music file, within a frame
    // Here the output's decode must match GStreamer's decode of the source sample by sample,
    // within rounding.
    if (misreadByFfmpeg) {
        QVERIFY(!cut);
        const QByteArray source = FfmpegTools::decodedWithGstreamer(path(input));
        const QByteArray decoded = FfmpegTools::decoded(output);
        QVERIFY2(samplesAlike(decoded, source),
                 qPrintable(QString("%1 samples decoded, not GStreamer's %2 from the source")
                                .arg(decoded.size() / 2)
                                .arg(source.size() / 2)));
        played = source.size() / 2;
    } else {
        // checkKept compares the output's packets with the chosen source stream's packets for the
        // cut. Any text it returns names a difference.
        const QString packets = FfmpegTools::checkKept(path(input), stream, output, start, stop);
        QVERIFY2(packets.isEmpty(), qPrintable(packets));
    }
    // A whole conversion decodes to what the source decodes to. A cut plays from its exact
    // sample, whatever units the track counts in; this ffmpeg does not trim the end of the
    // last frame by the edit list.
    if (!cut && !misreadByFfmpeg) {
        // Uncut, the output must decode to exactly as many samples as the source stream does.
        played = FfmpegTools::decodedSamples(path(input), stream);
        QCOMPARE(FfmpegTools::decodedSamples(output), played);
    } else if (cut) {
        // shownFrom is where the chosen audio stream starts on the input's timeline, in samples.
        // stream counts audio streams only, from 0.
        qint64 shownFrom = 0;
        int audioStreams = 0;
        for (const QJsonValue value : FfmpegTools::probe(path(input))["streams"].toArray())
            if (value["codec_type"].toString() == "audio" && audioStreams++ == stream)
                shownFrom = qRound64(value["start_time"].toString().toDouble() * rate);
        // The cut plays from its start, or from the audio's start if that is later, and ends at
        // the stop or at the audio's end. For "delayed, cut before the audio starts" at 48 kHz:
        // from is 96000, the end is 120000, so the length is 24000.
        const qint64 from = qMax(qRound64(start * rate), shownFrom);
        const qint64 length = qMin(qRound64(stop * rate),
                                   shownFrom + FfmpegTools::decodedSamples(path(input), stream)) -
                              from;
        const qint64 decoded = FfmpegTools::decodedSamples(output);
        // Up to one frame of 1024 extra samples is allowed, because the end of the last frame is
        // not trimmed.
        QVERIFY2(decoded >= length && decoded < length + 1024,
                 qPrintable(QString("decodes to %1 samples, not %2").arg(decoded).arg(length)));
        played = length;
    }
    // GStreamer's shown duration, in samples, must agree within one frame.
    const qint64 shown = qRound64(discovered.seconds * rate);
    QVERIFY2(qAbs(shown - played) <= 1024,
             qPrintable(QString("GStreamer shows %1 samples, not %2").arg(shown).arg(played)));
    // The music file counts in samples, whatever units the source's track counts in.
    QCOMPARE(audio["time_base"].toString(), QString("1/%1").arg(rate));
}

// Each row gives an input, a cut in hundredths and the refusal expected.
void TestMp4Converter::refusals_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<ConversionResult>("result");
    QTest::newRow("MP3 track") << "mp3.mp4" << 0u << 0u << false << R::NoAac;
    QTest::newRow("no audio track") << "video_only.mp4" << 0u << 0u << false << R::NoAac;
    // A stop equal to the start is refused just like a stop before it.
    QTest::newRow("stop before start") << "audio.mp4" << 200u << 100u << true << R::ReversedCut;
    QTest::newRow("stop at start") << "audio.mp4" << 200u << 200u << true << R::ReversedCut;
    // 10 s to 20 s starts after the 4 s of audio, leaving nothing to keep.
    QTest::newRow("start after the end") << "audio.mp4" << 1000u << 2000u << true << R::EmptyCut;
    // 0 to 1.5 s ends before delayed.mp4's audio begins at 2 s.
    QTest::newRow("before delayed audio") << "delayed.mp4" << 0u << 150u << true << R::EmptyCut;
    // 11 s to 12 s lies past the 10 s of empty_moov.mp4.
    QTest::newRow("fragments, after the end")
        << "empty_moov.mp4" << 1100u << 1200u << true << R::EmptyCut;
    QTest::newRow("not an MP4 file") << "notes.mp4" << 0u << 0u << false << R::NotThisFormat;
    QTest::newRow("cut short before its index") << "half.mp4" << 0u << 0u << false << R::CutShort;
    // absent.mp4 is never made.
    QTest::newRow("missing") << "absent.mp4" << 0u << 0u << false << R::InputUnreadable;
}

// Each refusal must report no output path and leave a fresh folder empty, with no partial file
// left in it. No tags are given.
void TestMp4Converter::refusals() {
    QFETCH(QString, input);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(bool, cut);
    QFETCH(ConversionResult, result);
    QTemporaryDir folder;
    Mp4Converter converter;
    converter.convert(QFile::encodeName(path(input)).constData(),
                      QFile::encodeName(folder.filePath("out.m4a")).constData(), cutStart, cutEnd,
                      cut, {});
    QCOMPARE(converter.result(), result);
    QVERIFY(converter.outputPath().empty());
    QVERIFY(QDir(folder.path()).isEmpty());
}

// Without a title and an artist from its name, the music file keeps the input's own.
void TestMp4Converter::keepsTheInputsTags() {
    // With empty tags given, the title and artist that initTestCase wrote into tagged.mp4 must
    // survive.
    const QString output = path("tagged.m4a");
    Mp4Converter converter;
    converter.convert(QFile::encodeName(path("tagged.mp4")).constData(),
                      QFile::encodeName(output).constData(), 0, 0, false, {});
    QCOMPARE(converter.result(), R::Written);
    const QJsonObject tags = FfmpegTools::probe(output)["format"].toObject()["tags"].toObject();
    QCOMPARE(tags["title"].toString(), QString("Own Title"));
    QCOMPARE(tags["artist"].toString(), QString("Own Artist"));
}

// co64 offsets past 4 GiB and 64-bit box sizes are read; the music file keeps stco.
void TestMp4Converter::beyondFourGigabytes() {
    // co64 content: a zero version word, a count of 10, then ten 64-bit offsets.
    QByteArray co64 = be32(0) + be32(10);
    for (quint64 i = 0; i < 10; ++i) {
        // 9 << 29 is 4.5 GiB. The chunks lie 1000 bytes apart, each holding one 300-byte sample,
        // all inside LargeFile's pattern bytes.
        const quint64 offset = (quint64(9) << 29) + i * 1000;
        co64 += be32(quint32(offset >> 32)) + be32(quint32(offset));
    }
    const std::vector<uint8_t> stsd = MusicFileWriter::aacDescription({0x12, 0x10});
    // stsz gives one size of 300 for all 10 samples, and stsc puts one sample in every chunk.
    const QByteArray stbl =
        QByteArray(reinterpret_cast<const char *>(stsd.data()), qsizetype(stsd.size())) +
        fullBox("stts", {1, 10, 1024}) + fullBox("stsc", {1, 1, 1, 1}) +
        fullBox("stsz", {300, 10}) + box("co64", co64);
    const QByteArray trak =
        box("trak", fullBox("tkhd", Words{0, 0, 1} + Words(20, 0)) +
                        box("mdia", fullBox("mdhd", {0, 0, 44100, 10240, 0}) +
                                        fullBox("hdlr", {0, 0x736f756e, 0, 0, 0}) +
                                        box("minf", box("stbl", stbl))));
    // A movie of 232 ms, about 10 × 1024 / 44100 s.
    const QByteArray content = fullBox("mvhd", Words{0, 0, 1000, 232} + Words(21, 0)) + trak;
    // The index itself has a 64-bit size field.
    const QByteArray moov = QByteArray::fromHex("000000016d6f6f76") + be32(0) +
                            be32(quint32(content.size() + 16)) + content;
    // The index sits at LargeFile::indexAt, beyond the 5 GiB of mdat.
    LargeFile input(moov);
    MemorySink sink;
    Mp4Converter converter;
    converter.convert(input, sink, 0, 0, false, {});
    QCOMPARE(converter.result(), R::Written);
    const QByteArray out(reinterpret_cast<const char *>(sink.bytes().data()),
                         qsizetype(sink.bytes().size()));
    const BoxView view(out);
    // The output, far below 4 GiB, uses 32-bit stco offsets.
    const Words offsets = BoxView::entries(view.box("moov/trak/mdia/minf/stbl/stco"));
    // The count word plus ten offsets.
    QCOMPARE(offsets.size(), 11);
    // Each output sample must equal the pattern bytes at its source offset, which shows the 64-bit
    // offsets were followed.
    for (quint64 i = 0; i < 10; ++i) {
        QByteArray expected;
        for (quint64 b = 0; b < 300; ++b)
            expected += char(LargeFile::patternAt((quint64(9) << 29) + i * 1000 + b));
        QCOMPARE(out.mid(offsets[qsizetype(i) + 1], 300), expected);
    }
}

void TestMp4Converter::readsOnlyIndexAndAudio() {
    const QByteArray input = readAll(path("video_audio.mp4"));
    // The CountingSource adds up every byte the converter reads.
    CountingSource source(reinterpret_cast<const uint8_t *>(input.constData()),
                          size_t(input.size()));
    MemorySink sink;
    Mp4Converter converter;
    converter.convert(source, sink, 0, 0, false, {});
    QCOMPARE(converter.result(), R::Written);
    // Size of the moov box, that is, of the index alone.
    const qsizetype moov = BoxView(input).box("moov").size();
    // The total size of the audio packets that ffprobe lists.
    qint64 audio = 0;
    for (const Packet &packet : FfmpegTools::audioPackets(path("video_audio.mp4")))
        audio += packet.size;
    // Index, audio and a few box headers; no video.
    QVERIFY2(source.bytesRead <= quint64(moov + audio + 64),
             qPrintable(QString("read %1 of %2 bytes").arg(source.bytesRead).arg(input.size())));
}

// Three ways opening can fail: a missing input, a folder given as input, and an output inside a
// folder that does not exist.
void TestMp4Converter::openFailures() {
    Mp4Converter missingInput;
    missingInput.convert(QFile::encodeName(path("absent.mp4")).constData(),
                         QFile::encodeName(path("absent.m4a")).constData(), 0, 0, false, {});
    QCOMPARE(missingInput.result(), R::InputUnreadable);
    // No output file is created when the input cannot be opened.
    QVERIFY(!QFile::exists(path("absent.m4a")));

    Mp4Converter folderInput;
    // The temporary folder itself is passed as the input.
    folderInput.convert(QFile::encodeName(dir_.path()).constData(),
                        QFile::encodeName(path("folder.m4a")).constData(), 0, 0, false, {});
    QCOMPARE(folderInput.result(), R::InputIsFolder);

    Mp4Converter noFolder;
    noFolder.convert(QFile::encodeName(path("audio.mp4")).constData(),
                     QFile::encodeName(path("no/such/folder/x.m4a")).constData(), 0, 0, false, {});
    QCOMPARE(noFolder.result(), R::OutputUnwritable);
    // Nothing was written, so no output path is reported.
    QVERIFY(noFolder.outputPath().empty());
}

void TestMp4Converter::nextFreeNameOnDisk() {
    // Names in any script pass through as file-system bytes.
    const QString input = path("M\u00FAsica \u65E5\u672C.mp4");
    QVERIFY(QFile::copy(path("audio.mp4"), input));
    const QString song = path("M\u00FAsica \u65E5\u672C.m4a");
    const QString taken = path("M\u00FAsica \u65E5\u672C(1).m4a");
    // Both the requested name and its first counted form already exist with the content "keep".
    for (const QString &name : {song, taken}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    Mp4Converter converter;
    converter.convert(QFile::encodeName(input).constData(), QFile::encodeName(song).constData(), 0,
                      0, false, {});
    QCOMPARE(converter.result(), R::Written);
    // Both taken names are skipped and the next count, (2), is written.
    const QString written = path("M\u00FAsica \u65E5\u672C(2).m4a");
    QCOMPARE(QFile::decodeName(converter.outputPath().c_str()), written);
    // The existing files keep their content.
    QCOMPARE(readAll(song), QByteArray("keep"));
    QCOMPARE(readAll(taken), QByteArray("keep"));
    // The written audio is the source's packets unchanged.
    QCOMPARE(FfmpegTools::audioPackets(written), FfmpegTools::audioPackets(path("audio.mp4")));
}

// Each row gives a path and the name expected next.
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
    // Leading zeros are read as a number: 007 is followed by 8, written without zeros.
    QTest::newRow("leading zeros") << "song(007).m4a"
                                   << "song(8).m4a";
    // Parentheses without a number count as part of the name, and (1) is added after them.
    QTest::newRow("not a number") << "song(a).m4a"
                                  << "song(a)(1).m4a";
    // A count too long for any integer type still grows by one, here gaining a digit.
    QTest::newRow("longer than any integer") << "s(99999999999999999999999).m4a"
                                             << "s(100000000000000000000000).m4a";
    // The extension is replaced by .m4a when counting.
    QTest::newRow("other extension") << "clip.mp4"
                                     << "clip(1).m4a";
    // Only the file name is counted; parentheses and counts in folder names stay as they are.
    QTest::newRow("parenthesis in folder") << "Music (old)/Song.m4a"
                                           << "Music (old)/Song(1).m4a";
    QTest::newRow("counted folder") << "dir(3)/song.m4a"
                                    << "dir(3)/song(1).m4a";
}

// Works on the path text alone; none of the rows' files exist.
void TestMp4Converter::nextFreeName() {
    QFETCH(QString, path);
    QFETCH(QString, next);
    QCOMPARE(QString::fromStdString(Mp4Converter::nextFreeName(path.toStdString())), next);
}

// Three real inputs: audio only, video before audio, and the index first.
void TestMp4Converter::brokenInputs_data() {
    QTest::addColumn<QString>("input");
    for (const char *name : {"audio.mp4", "video_audio.mp4", "faststart.mp4"})
        QTest::newRow(name) << name;
}

// Converts many damaged copies of the input with a cut of 0.5 s to 1.5 s. Each must end in one of
// the listed results, and output bytes must appear exactly when writesMusicFile says that result
// writes a music file.
void TestMp4Converter::brokenInputs() {
    QFETCH(QString, input);
    const QByteArray original = readAll(path(input));
    // The index's offset and end in the undamaged file.
    const qsizetype moov = BoxView(original).offset("moov");
    const qsizetype moovEnd = moov + BoxView(original).box("moov").size();
    QList<QByteArray> broken;
    // About 38 prefixes spread evenly over the whole file, starting at 0 bytes.
    for (qsizetype length = 0; length < original.size(); length += original.size() / 37 + 1)
        broken << original.left(length);
    // Prefixes ending every 97 bytes inside the index, so that parsing stops part-way through it.
    for (qsizetype length = moov; length < moovEnd; length += 97)
        broken << original.left(length);
    // Each byte of the index in turn set to values that break sizes and counts.
    for (qsizetype at = moov; at < moovEnd; ++at) {
        for (char value : {'\x00', '\xFF', '\x7F'}) {
            // Each copy changes only that one byte.
            QByteArray copy = original;
            copy[at] = value;
            broken << copy;
        }
    }
    // One conversion per damaged copy, three per index byte, so the run time grows with the
    // index's size.
    for (const QByteArray &bytes : broken) {
        ConversionResult result = R::NotRun;
        const QByteArray out = convertBytes(bytes, 50, 150, true, &result);
        QVERIFY2(result == R::Written || result == R::NoAac || result == R::NotThisFormat ||
                     result == R::DamagedIndex || result == R::EmptyCut || result == R::CutShort ||
                     result == R::PartialCutShort,
                 qPrintable(QString::number(int(result))));
        QCOMPARE(out.isEmpty(), !writesMusicFile(result));
    }
}

// Damaged files on disk: half the file, its first 40 bytes, and text. Each must be refused and
// leave nothing but the input in the folder.
void TestMp4Converter::brokenInputLeavesNoFile() {
    const QByteArray original = readAll(path("video_audio.mp4"));
    QTemporaryDir folder;
    const QList<QByteArray> broken = {original.left(original.size() / 2), original.left(40),
                                      QByteArray("not an mp4 file at all")};
    for (const QByteArray &bytes : broken) {
        // The same input name is rewritten, truncated, for each case.
        QFile input(folder.filePath("broken.mp4"));
        QVERIFY(input.open(QIODevice::WriteOnly | QIODevice::Truncate));
        input.write(bytes);
        input.close();
        Mp4Converter converter;
        converter.convert(QFile::encodeName(input.fileName()).constData(),
                          QFile::encodeName(folder.filePath("broken.m4a")).constData(), 0, 0, false,
                          {});
        QVERIFY(converter.result() == R::CutShort || converter.result() == R::DamagedIndex ||
                converter.result() == R::NotThisFormat);
        // No output and no leftover temporary file may sit beside the input.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"broken.mp4"});
    }
}

// One row for each table that can be cut down to its header.
void TestMp4Converter::headOnlyTable_data() {
    QTest::addColumn<QString>("table");
    for (const char *table : {"stts", "stsc", "stsz", "stco"})
        QTest::newRow(table) << table;
}

// A table too short for its entry count is refused without reading past the index (the
// sanitizer build sees any such read).
void TestMp4Converter::headOnlyTable() {
    QFETCH(QString, table);
    ConversionResult result = R::NotRun;
    // exampleTrack puts the named table last as an 8-byte box without a version word or count, so
    // the input ends exactly there.
    convertBytes(exampleTrack({1, 10}, false, qPrintable(table)).file, 0, 0, false, &result);
    QCOMPARE(result, R::DamagedIndex);
}

void TestMp4Converter::fragmentBaseOffsets_data() {
    QTest::addColumn<bool>("explicitBase");
    // Neither a base nor default-base-is-moof: the audio follows the video's data.
    QTest::newRow("after the previous track's data") << false;
    QTest::newRow("explicit base in a later mdat") << true;
}

// In both rows the output mdat must hold just the three audio samples, found through the base
// offset the fragment implies.
void TestMp4Converter::fragmentBaseOffsets() {
    QFETCH(bool, explicitBase);
    const FragmentFixture fixture = twoTrackFragments(explicitBase);
    ConversionResult result = R::NotRun;
    const QByteArray out = convertBytes(fixture.file, 0, 0, false, &result);
    QCOMPARE(result, R::Written);
    // Where mdat starts in the output.
    const qsizetype mdat = BoxView(out).offset("mdat");
    QCOMPARE(out.mid(mdat + 8, fixture.audio.size() + 1), fixture.audio + out.mid(mdat + 908, 1));
    // mdat holds its header and 900 bytes of audio, with no video and no filler.
    QCOMPARE(BoxView::u32(out, mdat), quint32(fixture.audio.size() + 8));
}

void TestMp4Converter::editLists_data() {
    QTest::addColumn<QByteArray>("edts");
    QTest::addColumn<quint32>("timescale");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<int>("samples");
    QTest::addColumn<Words>("elst"); // empty: none written
    QTest::addColumn<ConversionResult>("result");
    // The movie's timescale is 1000: the edit shows 1 s of the 2.3 s stored, after the
    // encoder's lead-in of 1024 samples.
    const Words shown{1, 44100, 1024, 0x10000};
    // The media shown runs from 1024 to 45124, which spans samples 1 to 45 (44 × 1024 = 45056 <
    // 45124), so 45 samples are kept.
    QTest::newRow("version 0, whole")
        << editList(0, 1000, 1024) << 44100u << 0u << 0u << 45 << shown << R::Written;
    QTest::newRow("version 1, whole")
        << editList(1, 1000, 1024) << 44100u << 0u << 0u << 45 << shown << R::Written;
    // A cut past the shown end stops there.
    QTest::newRow("cut past the shown end")
        << editList(0, 1000, 1024) << 44100u << 50u << 150u << 24
        << Words{1, 22050, 23074 - 21 * 1024, 0x10000} << R::Written;
    // 0.5 s shown is media 1024 + 22050 = 23074, inside sample 23 (22 × 1024 = 22528). Sample 22
    // is kept before it, so the media time is 23074 − 21 × 1024 = 1570. The cut ends at the shown
    // end, media 45124 in sample 45: 24 samples playing 22050 units.
    QTest::newRow("version 1, cut past the shown end")
        << editList(1, 1000, 1024) << 44100u << 50u << 150u << 24
        << Words{1, 22050, 23074 - 21 * 1024, 0x10000} << R::Written;
    // 1.60 s at 48 kHz is 75 frames exactly: the 76th plays nothing.
    QTest::newRow("stop on a frame boundary")
        << QByteArray() << 48000u << 0u << 160u << 75 << Words() << R::Written;
    // Two edits (movie units of 1/1000 s): 0.5 s from the start of the media, then 0.5 s
    // from 1.5 s on. A cut within either plays just its media; across both, one music file
    // cannot follow them.
    const QByteArray apart =
        box("edts", fullBox("elst", {2, 500, 0, 0x10000, 500, 66150, 0x10000}));
    // Uncut, both edits would have to play, which one music file cannot do.
    QTest::newRow("edits apart, whole")
        << apart << 44100u << 0u << 0u << 0 << Words() << R::SplitEdits;
    // 0.4 s to 0.6 s spans the end of the first edit and the start of the second.
    QTest::newRow("edits apart, cut across both")
        << apart << 44100u << 40u << 60u << 0 << Words() << R::SplitEdits;
    // 0.1 s is media 4410, inside sample 5 (4 × 1024 = 4096), so keeping starts at sample 4 and
    // the media time is 4410 − 3072. 0.4 s is media 17640, inside sample 18. Samples 4–18, 15 of
    // them, play 13230 units.
    QTest::newRow("edits apart, cut in the first")
        << apart << 44100u << 10u << 40u << 15 << Words{1, 13230, 4410 - 3 * 1024, 0x10000}
        << R::Written;
    // 0.6 s shown is 0.1 s into the second edit: media 66150 + 4410 = 70560, inside sample 69 (68
    // × 1024 = 69632), so keeping starts at 68. 0.9 s is media 83790, inside sample 82, so again
    // 15 samples are kept.
    QTest::newRow("edits apart, cut in the second")
        << apart << 44100u << 60u << 90u << 15 << Words{1, 13230, 70560 - 67 * 1024, 0x10000}
        << R::Written;
    // Edits that go on where the one before ended play one run.
    const QByteArray joined =
        box("edts", fullBox("elst", {2, 500, 1024, 0x10000, 500, 23074, 0x10000}));
    // 1024 plus 500 ms at 44100 Hz is 23074, exactly where the second edit starts, so both read as
    // one edit of 1 s from media 1024.
    QTest::newRow("edits joined, whole")
        << joined << 44100u << 0u << 0u << 45 << Words{1, 44100, 1024, 0x10000} << R::Written;
}

// The cut applies only when cutEnd is nonzero. A refused conversion must write nothing.
void TestMp4Converter::editLists() {
    QFETCH(QByteArray, edts);
    QFETCH(quint32, timescale);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(int, samples);
    QFETCH(Words, elst);
    QFETCH(ConversionResult, result);
    const Fixture fixture = exampleTrack({1, 10}, false, nullptr, edts, timescale);
    ConversionResult got = R::NotRun;
    const QByteArray out = convertBytes(fixture.file, cutStart, cutEnd, cutEnd != 0, &got);
    QCOMPARE(got, result);
    if (result != R::Written) {
        QVERIFY(out.isEmpty());
        return;
    }
    const BoxView view(out);
    QCOMPARE(BoxView::entries(view.box("moov/trak/mdia/minf/stbl/stsz")).value(0),
             quint32(samples));
    QCOMPARE(BoxView::entries(view.box("moov/trak/edts/elst")), elst);
    // With an edit list the movie lasts the edit's duration; without one it lasts all the kept
    // frames.
    const quint32 played = elst.isEmpty() ? quint32(samples) * 1024 : elst[1];
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 24), played);
    // The tkhd duration, at byte 28, must equal the movie's.
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 28), played);
    // The media keeps whole frames, e.g. 45 × 1024 for "version 0, whole".
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 24), quint32(samples) * 1024);
}

// first and last are the 1-based samples kept.
void TestMp4Converter::sampleWithoutDuration_data() {
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("whole") << 0u << 0u << 1 << 100;
    // 1 s to 3 s reaches past the 99 timed samples, so the zero-length sample 100 is kept too.
    QTest::newRow("cut past the end") << 100u << 300u << 43 << 100;
    // A stop at 2 s falls in sample 87, as in cutArithmetic, well before the zero-length sample.
    QTest::newRow("cut before the end") << 100u << 200u << 43 << 87;
}

// The last sample of a fragment whose successor was never written lasts no time (VLC writes
// so); the decoder still plays it, and a conversion to the end keeps it.
void TestMp4Converter::sampleWithoutDuration() {
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(int, first);
    QFETCH(int, last);
    const Fixture fixture =
        exampleTrack({1, 10}, false, nullptr, {}, 44100, [](QList<QByteArray> &tables) {
            // stts replaced: 99 samples of 1024 units, then one of 0 units.
            tables[1] = fullBox("stts", {2, 99, 1024, 1, 0});
        });
    ConversionResult result = R::NotRun;
    const QByteArray out = convertBytes(fixture.file, cutStart, cutEnd, cutEnd != 0, &result);
    QCOMPARE(result, R::Written);
    const BoxView view(out);
    // The count of samples kept.
    QCOMPARE(BoxView::entries(view.box("moov/trak/mdia/minf/stbl/stsz")).value(0),
             quint32(last - first + 1));
    const QByteArray media = fixture.samples.mid(first - 1, last - first + 1).join();
    QCOMPARE(out.mid(view.offset("mdat") + 8, media.size()), media);
}

// Three inputs with 44100 Hz audio, whose tracks count in samples, in 10 MHz units and in 1000000
// units.
void TestMp4Converter::sampleExactCut_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("timescale of samples") << "twelve.mp4";
    QTest::newRow("ismv, 10 MHz") << "twelve.ismv";
    QTest::newRow("GStreamer, track timescale 1000000") << "gst1m_tone.mp4";
}

// A cut of 5.000 s to 10.000 s at 44.1 kHz plays exactly 220500 samples, the source's own
// from 5.000 s on, whatever units the track counts in. This ffmpeg trims only the start by
// the edit list, GStreamer 1.22 both ends but clips up to a frame short (as it does on the
// source itself).
void TestMp4Converter::sampleExactCut() {
    QFETCH(QString, input);
    const QString output = path(input + " exact.m4a");
    Mp4Converter converter;
    // 500 to 1000 hundredths: 5 s to 10 s.
    converter.convert(QFile::encodeName(path(input)).constData(),
                      QFile::encodeName(output).constData(), 500, 1000, true, {});
    QCOMPARE(converter.result(), R::Written);
    const QByteArray played = FfmpegTools::decoded(output);
    // At two bytes per sample, the decode must hold at least 220500 samples and less than one
    // extra frame.
    QVERIFY2(played.size() >= 2 * 220500 && played.size() < 2 * (220500 + 1024),
             qPrintable(QString::number(played.size() / 2)));
    // The source decoded from sample 220500, which is 5 s at 44.1 kHz, for 220500 samples.
    const QByteArray source = FfmpegTools::decoded(path(input)).mid(2 * 220500, 2 * 220500);
    // The output's played samples must match those source samples, within rounding.
    QVERIFY(samplesAlike(played.left(source.size()), source));
    const qint64 gstreamer = FfmpegTools::decodedSamplesWithGstreamer(output);
    // GStreamer's count may fall short by less than a frame but never exceed 220500.
    QVERIFY2(gstreamer <= 220500 && gstreamer > 220500 - 1024,
             qPrintable(QString::number(gstreamer)));
}

// A file cut short (a download that stopped) gives its whole samples, under a result that
// says partial, whether its index comes first or in fragments; with no whole sample it is
// refused with how much of it is there.
void TestMp4Converter::cutShortInputs_data() {
    // keep says how much of the input survives; result is what the converter must report.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("keep"); // how much of the input is kept
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<ConversionResult>("result");
    // fragments.mp4 is cut inside its last fragment's header, so only earlier fragments have whole
    // samples.
    QTest::newRow("fragments, inside the last one")
        << "fragments.mp4"
        << "last fragment" << 0u << 0u << R::PartialCutShort;
    QTest::newRow("index first, half") << "faststart.mp4"
                                       << "half" << 0u << 0u << R::PartialCutShort;
    QTest::newRow("index first, half, cut reaching past it")
        << "faststart.mp4"
        << "half" << 50u << 400u << R::PartialCutShort;
    // 0.2 s to 0.6 s lies inside the half that is present, so the result is plainly Written.
    QTest::newRow("index first, half, cut within it") << "faststart.mp4"
                                                      << "half" << 20u << 60u << R::Written;
    // Only the index and 100 bytes of media remain, too little for one whole sample.
    QTest::newRow("index first, no whole sample") << "faststart.mp4"
                                                  << "index" << 0u << 0u << R::CutShort;
}

void TestMp4Converter::choosesThePlayedTrack_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<quint32>("track"); // among the AAC tracks, from 1; 0: only one
    QTest::addColumn<quint32>("tracks");
    QTest::newRow("one track") << "audio.mp4" << 0u << 0u;
    // Track 2 of 2, because the first AAC track is not the default.
    QTest::newRow("the first disabled") << "second_default.mp4" << 2u << 2u;
    // Neither is marked default, so the first of the two is taken.
    QTest::newRow("none marked default: the first") << "first_default.mp4" << 1u << 2u;
}

// Of several AAC tracks the enabled one a player plays is taken, and the result says which.
void TestMp4Converter::choosesThePlayedTrack() {
    QFETCH(QString, input);
    QFETCH(quint32, track);
    QFETCH(quint32, tracks);
    const QString output = path(input + " chosen.m4a");
    Mp4Converter converter;
    converter.convert(QFile::encodeName(path(input)).constData(),
                      QFile::encodeName(output).constData(), 0, 0, false, {});
    QCOMPARE(converter.result(), R::Written);
    // audioTrack counts AAC tracks from 1, and is 0 when there is only one.
    QCOMPARE(converter.detail().audioTrack, track);
    QCOMPARE(converter.detail().audioTracks, tracks);
    // The packets written are those of the chosen stream, 0-based for ffprobe: track 2 is stream
    // 1, and 0 or 1 is stream 0.
    QCOMPARE(FfmpegTools::audioPackets(output),
             FfmpegTools::audioPackets(path(input), int(qMax(track, 1u)) - 1));
}

void TestMp4Converter::cutShortInputs() {
    QFETCH(QString, input);
    QFETCH(QString, keep);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(ConversionResult, result);
    const QByteArray whole = readAll(path(input));
    // By default, the first half of the file.
    qsizetype length = whole.size() / 2;
    // "last fragment" keeps up to 16 bytes past the last moof's type code, cutting that moof
    // part-way. "index" keeps the mdat type code and 100 bytes of its content.
    if (keep == "last fragment")
        length = whole.lastIndexOf("moof") + 16;
    else if (keep == "index")
        length = whole.indexOf("mdat") + 4 + 100;
    QTemporaryDir folder;
    const QString partial = folder.filePath("partial.mp4");
    QFile file(partial);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(whole.left(length));
    file.close();
    const QString output = folder.filePath("partial.m4a");
    const bool cut = cutEnd != 0;
    Mp4Converter converter;
    // A cut applies only when cutEnd is nonzero.
    converter.convert(QFile::encodeName(partial).constData(), QFile::encodeName(output).constData(),
                      cutStart, cutEnd, cut, {});
    QCOMPARE(converter.result(), result);
    if (result == R::CutShort) {
        // detail gives the bytes present, the partial file's length, and the larger size that the
        // file's boxes announce.
        QCOMPARE(converter.detail().bytesPresent, quint64(length));
        QVERIFY(converter.detail().bytesAnnounced > quint64(length));
        // Refused: only the partial input remains in the folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"partial.mp4"});
        return;
    }
    const QList<Packet> source = FfmpegTools::audioPackets(path(input));
    const QList<Packet> kept = FfmpegTools::audioPackets(output);
    // Something is kept, but fewer packets than the complete source has.
    QVERIFY(!kept.isEmpty() && kept.size() < source.size());
    // The kept packets must be one unbroken stretch of the source's packets, starting wherever the
    // first kept packet appears.
    const qsizetype first = source.indexOf(kept.first());
    QVERIFY(first >= 0);
    QCOMPARE(kept, source.mid(first, kept.size()));
    const int rate = FfmpegTools::probe(output)["streams"][0]["sample_rate"].toString().toInt();
    const qint64 samples = FfmpegTools::decodedSamples(output);
    QVERIFY(samples > 0);
    if (result == R::Written) {
        // The cut fits inside the data present, so it is checked like any full cut.
        const QString wrong =
            FfmpegTools::checkKept(path(input), 0, output, cutStart / 100.0, cutEnd / 100.0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    } else if (!cut) {
        // The whole of it decodes as the start of the complete file does.
        const QByteArray decoded = FfmpegTools::decoded(output);
        QCOMPARE(decoded, FfmpegTools::decoded(path(input)).left(decoded.size()));
    }
    if (result == R::PartialCutShort) {
        // Where the audio that is there ends, as a player shows it.
        const double end = cutStart / 100.0 + double(samples) / rate;
        // stoppedAtMs must lie within two frames (2048 samples) of that end.
        QVERIFY2(qAbs(converter.detail().stoppedAtMs / 1000.0 - end) < 2048.0 / rate,
                 qPrintable(
                     QString("%1 ms, audio to %2 s").arg(converter.detail().stoppedAtMs).arg(end)));
    }
}

// Album, year and cover art: set by the caller, else kept from the source.
void TestMp4Converter::albumYearAndCover() {
    // album.mp4 is made here with an album, a date and its own title.
    const QString source = path("album.mp4");
    const QString made = FfmpegTools::make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac",
                                            "-metadata", "album=Own Album", "-metadata",
                                            "date=1999", "-metadata", "title=Own", source});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QString picture = path("cover.png");
    // An 8 × 8 red PNG for the cover.
    QVERIFY2(
        FfmpegTools::make({"-f", "lavfi", "-i", "color=c=red:s=8x8", "-frames:v", "1", picture})
            .isEmpty(),
        "no picture");
    const QByteArray png = readAll(picture);
    // Title, artist, year and cover are given. The album is not, so it must come from the source.
    MusicTags given = MusicTags::titled("Song", "Band");
    given.year = "2024";
    given.cover.assign(png.begin(), png.end());
    // coverKindOf judges the kind from the picture's bytes.
    given.coverKind = MusicTags::coverKindOf(given.cover);
    QCOMPARE(given.coverKind, MusicTags::CoverKind::Png);

    const QString output = path("album.m4a");
    Mp4Converter converter;
    converter.convert(QFile::encodeName(source).constData(), QFile::encodeName(output).constData(),
                      0, 0, false, given);
    QCOMPARE(converter.result(), R::Written);
    const QJsonObject probe = FfmpegTools::probe(output);
    const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
    // The given title wins over the source's "Own".
    QCOMPARE(tags["title"].toString(), QString("Song"));
    // No album was given, so the source's is kept.
    QCOMPARE(tags["album"].toString(), QString("Own Album"));
    // The given year wins over the source's 1999 and appears as date.
    QCOMPARE(tags["date"].toString(), QString("2024"));
    // The cover is the picture given, as a PNG item.
    const QByteArray covr = BoxView(readAll(output)).box("moov/udta/meta/ilst/covr");
    // The data box inside covr: its type word, 16 bytes into covr, must be 14, the PNG kind. The
    // picture starts after the locale word, at byte 24.
    QCOMPARE(BoxView::u32(covr, 16), 14u);
    QCOMPARE(covr.mid(24), png);
    // ffprobe must list the cover as a png stream.
    bool attached = false;
    for (const QJsonValue stream : probe["streams"].toArray())
        attached = attached || stream["codec_name"].toString() == "png";
    QVERIFY(attached);
    // The audio packets are unchanged.
    QCOMPARE(FfmpegTools::audioPackets(output), FfmpegTools::audioPackets(source));
}

// edit selects one of the three table edits in sampleEntriesAndSizes.
void TestMp4Converter::sampleEntriesAndSizes_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<ConversionResult>("result");
    QTest::newRow("compact sizes (stz2)") << 0 << R::Written;
    QTest::newRow("clear mp4a after an encrypted enca") << 1 << R::Written;
    QTest::newRow("encrypted only") << 2 << R::Encrypted;
}

void TestMp4Converter::sampleEntriesAndSizes() {
    QFETCH(int, edit);
    QFETCH(ConversionResult, result);
    // Takes a copy of a sample entry and renames its type, bytes 4 to 8 after its size, to enca.
    const auto encrypted = [](QByteArray entry) {
        entry.replace(4, 4, "enca");
        return entry;
    };
    const TableEdit edits[] = {
        [](QList<QByteArray> &tables) {
            // stz2: a zero version word, a word whose low byte 16 gives the field size, a count of
            // 100, then 100 two-byte sizes of 300.
            QByteArray sizes = be32(0) + be32(16) + be32(100);
            for (int i = 0; i < 100; ++i)
                sizes += QByteArray::fromHex("012c");
            tables[3] = box("stz2", sizes);
        },
        [&](QList<QByteArray> &tables) {
            // The stsd content after its 8-byte header, version word and count: the one AAC sample
            // entry.
            const QByteArray entry = tables[0].mid(16);
            // Two entries, 1 encrypted and 2 clear. stsc sends every sample to entry 2, ten per
            // chunk.
            tables[0] = box("stsd", be32(0) + be32(2) + encrypted(entry) + entry);
            tables[2] = fullBox("stsc", {1, 1, 10, 2});
        },
        [&](QList<QByteArray> &tables) {
            // Only an encrypted entry, so nothing clear is left to convert.
            tables[0] = box("stsd", be32(0) + be32(1) + encrypted(tables[0].mid(16)));
        },
    };
    const Fixture fixture = exampleTrack({1, 10}, false, nullptr, {}, 44100, edits[edit]);
    ConversionResult got = R::NotRun;
    const QByteArray out = convertBytes(fixture.file, 0, 0, false, &got);
    QCOMPARE(got, result);
    if (result != R::Written)
        return;
    const BoxView view(out);
    const QString stbl = "moov/trak/mdia/minf/stbl/";
    // The stz2 sizes come out as 100 sizes of 300.
    QCOMPARE(BoxView::entries(view.box(stbl + "stsz")), Words{100} + Words(100, 300));
    // The music file's one entry is the clear one its samples use.
    const QByteArray stsd = view.box(stbl + "stsd");
    // One entry (the count at byte 12), whose type at byte 20 is the clear mp4a.
    QCOMPARE(BoxView::u32(stsd, 12), 1u);
    QCOMPARE(stsd.mid(20, 4), QByteArray("mp4a"));
    const qsizetype mdat = view.offset("mdat");
    // All 100 samples, 30000 bytes, in order.
    QCOMPARE(out.mid(mdat + 8, 30000), fixture.samples.join());
}

// Each row places the tracks in time and gives a cut; first, last and skip give the samples kept
// and the edit list's media time.
void TestMp4Converter::fragmentStarts_data() {
    QTest::addColumn<qint64>("videoTime"); // negative: no video track
    QTest::addColumn<bool>("videoFragment");
    QTest::addColumn<quint64>("audioTime");
    QTest::addColumn<QByteArray>("edts");
    QTest::addColumn<quint32>("cutStart");
    QTest::addColumn<quint32>("cutEnd");
    QTest::addColumn<int>("first"); // the first sample kept, from 0
    // Stated where ffprobe's times cannot give them; -1: from ffprobe.
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("skip");
    // Ten hours in seconds; the rows multiply it by 44100 or 90000 to get units.
    const quint64 tenHours = 36000;
    // Cut times count from the earliest track's start, as players show them.
    QTest::newRow("audio a frame after the video")
        << qint64(0) << true << quint64(1023) << QByteArray() << 50u << 100u << 19 << -1 << -1;
    // With audio at 1023 and the file starting at the video's 0, packet i is shown at 1023 + 1024
    // i. In the row before, 0.5 s = 22050 falls in packet 20 (at 21503), so 19 is first. Here the
    // cut from 0 starts before the audio, so packet 0 is first and the edit plays from the audio's
    // start.
    QTest::newRow("audio a frame after the video, cut before it")
        << qint64(0) << true << quint64(1023) << QByteArray() << 0u << 50u << 0 << -1 << -1;
    // Video 3600 units, or 1764 samples, later: the file starts at the audio, packet 21 at 21504
    // holds 0.5 s, and 20 is first.
    QTest::newRow("video a frame after the audio")
        << qint64(3600) << true << quint64(0) << QByteArray() << 50u << 100u << 20 << -1 << -1;
    // Both tracks start together, so their decode times cancel and the same packets are kept as
    // from 0.
    QTest::newRow("both ten hours in") << qint64(tenHours * 90000) << true << tenHours * 44100
                                       << QByteArray() << 50u << 100u << 20 << -1 << -1;
    // The audio alone sets the file's start, its extra 512 units included, so packet times count
    // from it.
    QTest::newRow("audio only, its own start") << qint64(-1) << true << tenHours * 44100 + 512
                                               << QByteArray() << 50u << 100u << 20 << -1 << -1;
    // An empty edit of 1 s (movie units of 1/1000 s), then all the media: the audio starts
    // 1 s after the video.
    const QByteArray delay =
        box("edts", fullBox("elst", {2, 1000, 0xFFFFFFFF, 0x10000, 0, 0, 0x10000}));
    // The empty edit puts the audio 44100 samples after the video. 1.5 s = 66150 lies in packet 21
    // (44100 + 21504 = 65604), so 20 is first.
    QTest::newRow("audio delayed by its edit list")
        << qint64(0) << true << quint64(0) << delay << 150u << 200u << 20 << -1 << -1;
    // The encoder's delay skipped by the edit list: 0.50 s plays media from 23074 on, in
    // the 23rd sample (ffprobe starts the file at the delay's packet).
    QTest::newRow("audio only, encoder delay skipped")
        << qint64(-1) << true << quint64(0) << editList(0, 0, 1024) << 50u << 100u << 21 << 44
        << 23074 - 21 * 1024;
    // A track with no samples anywhere does not start the file: the cut counts from the
    // audio.
    QTest::newRow("video without fragments, audio ten hours in")
        << qint64(0) << false << tenHours * 44100 << QByteArray() << 50u << 100u << 20 << 43
        << 22050 - 20 * 1024;
}

// Which samples a cut keeps, read against ffprobe's times of the source's packets, counted
// from the file's start time.
void TestMp4Converter::fragmentStarts() {
    QFETCH(qint64, videoTime);
    QFETCH(bool, videoFragment);
    QFETCH(quint64, audioTime);
    QFETCH(QByteArray, edts);
    QFETCH(quint32, cutStart);
    QFETCH(quint32, cutEnd);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, skip);
    const Fixture fixture = timedFragments(videoTime, audioTime, edts, videoFragment);
    // Cut times in 44100 Hz samples: 100 hundredths give 44100.
    const qint64 from = qint64(cutStart) * 441;
    const qint64 to = qint64(cutEnd) * 441;
    // The stated edit list for rows that give last: it lasts to − from and starts skip units into
    // the first kept sample. For "audio only, encoder delay skipped", 0.5 s to 1.0 s plays media
    // 23074 to 45124, samples 21 to 44 from 0, so skip is 23074 − 21 × 1024 = 1570.
    Words elst{1, quint32(to - from), quint32(skip), 0x10000};
    // When last is -1, the check of first, the last sample and the edit list come from ffprobe's
    // reading of the fixture written to disk.
    if (last < 0) {
        // Named by the row's tag, so rows do not overwrite each other.
        const QString source = path(QString("timed %1.mp4").arg(QTest::currentDataTag()));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixture.file);
        file.close();

        const int streams = videoTime >= 0 ? 2 : 1;
        const QJsonObject probe = FfmpegTools::probe(source);
        QCOMPARE(probe["streams"].toArray().size(), streams);
        // The file's start on ffprobe's timeline, the start of the earliest track.
        const double fileStart = probe["format"].toObject()["start_time"].toString().toDouble();
        // The source's 100 audio packets, with their times.
        const QList<Packet> packets = FfmpegTools::audioPackets(source, 0, true);
        QCOMPARE(packets.size(), 100);
        // ffprobe's time of each packet on the file's timeline, in samples.
        const auto shownAt = [&](int i) {
            return qRound64((double(packets[i].pts) / 44100 - fileStart) * 44100);
        };
        int played = 0;
        // played becomes the packet the cut's start falls in: the last one shown at or before
        // from.
        while (played + 1 < packets.size() && shownAt(played + 1) <= from)
            ++played;
        // The packet before it is kept too, unless played is the very first packet.
        QCOMPARE(qMax(played - 1, 0), first);
        // Counting on from played, last becomes the last packet shown before the stop.
        last = played;
        while (last + 1 < packets.size() && shownAt(last + 1) < to)
            ++last;
        // The edit list starts at the cut's sample (or where the audio starts) and lasts to
        // the stop.
        const qint64 playFrom = qMax(from, shownAt(0));
        // The edit plays for to − playFrom, starting playFrom − shownAt(first) units into the
        // first kept sample.
        elst = Words{1, quint32(to - playFrom), quint32(playFrom - shownAt(first)), 0x10000};
    }

    ConversionResult result = R::NotRun;
    const QByteArray out = convertBytes(fixture.file, cutStart, cutEnd, true, &result);
    QCOMPARE(result, R::Written);
    const BoxView view(out);
    // first is 0-based here.
    const QByteArray media = fixture.samples.mid(first, last - first + 1).join();
    QCOMPARE(BoxView::u32(out, view.offset("mdat")), quint32(media.size() + 8));
    QCOMPARE(out.mid(view.offset("mdat") + 8, media.size()), media);
    // The edit list must be the stated one or the one derived above.
    QCOMPARE(BoxView::entries(view.box("moov/trak/edts/elst")), elst);
}

void TestMp4Converter::fragmentEntries_data() {
    QTest::addColumn<Words>("entries"); // the entry each fragment names
    QTest::addColumn<quint32>("count"); // samples in each fragment's run
    QTest::addColumn<ConversionResult>("result");
    QTest::addColumn<QList<int>>("kept"); // fragments whose samples the music file holds
    // Entries 1, 2, 1, 2: fragments 1 and 3, counting from 0, name the clear entry and are the
    // ones kept.
    QTest::newRow("clear fragments after encrypted ones")
        << Words{1, 2, 1, 2} << 25u << R::Written << QList<int>{1, 3};
    // The run claims 0xFFFFFFFF samples of 100 bytes while only 25 are stored, so the index is
    // refused as damaged.
    QTest::newRow("default sizes, count 0xFFFFFFFF")
        << Words{2} << 0xFFFFFFFFu << R::DamagedIndex << QList<int>();
}

// Fragments of a track whose sample description holds an encrypted enca (1) and a clear
// mp4a (2): each names its entry in its track fragment header; its run takes the sizes of
// the defaults.
void TestMp4Converter::fragmentEntries() {
    QFETCH(Words, entries);
    QFETCH(quint32, count);
    QFETCH(ConversionResult, result);
    QFETCH(QList<int>, kept);
    // The clear sample entry: the stsd bytes after its header, version word and count.
    const std::vector<uint8_t> clear = MusicFileWriter::aacDescription({0x12, 0x10});
    const QByteArray entry =
        QByteArray(reinterpret_cast<const char *>(clear.data()), qsizetype(clear.size())).mid(16);
    QByteArray encrypted = entry;
    encrypted.replace(4, 4, "enca");
    // An stsd with two entries, 1 encrypted and 2 clear.
    const QByteArray stbl = box("stsd", be32(0) + be32(2) + encrypted + entry) +
                            fullBox("stts", {0}) + fullBox("stsc", {0}) + fullBox("stsz", {0, 0}) +
                            fullBox("stco", {0});
    // trex: track 1, entry 1, 1024 units and 100 bytes per sample.
    const QByteArray moov =
        box("moov", fullBox("mvhd", Words{0, 0, 1000, 0} + Words(21, 0)) +
                        box("trak", fullBox("tkhd", Words{0, 0, 1} + Words(20, 0)) +
                                        box("mdia", fullBox("mdhd", {0, 0, 44100, 0, 0}) +
                                                        fullBox("hdlr", {0, 0x736f756e, 0, 0, 0}) +
                                                        box("minf", box("stbl", stbl)))) +
                        box("mvex", fullBox("trex", {1, 1, 1024, 100, 0})));
    QByteArray file = box("ftyp", QByteArray("isom\0\0\0\0isom", 12)) + moov;
    QList<QByteArray> fragments;
    for (int f = 0; f < entries.size(); ++f) {
        // At most 25 samples are stored, whatever count claims.
        const quint32 stored = qMin(count, 25u);
        QByteArray data;
        // Each 100-byte sample begins with its fragment and index, f << 8 | i, and is filled with
        // the fragment's number.
        for (quint32 i = 0; i < stored; ++i)
            data += be32(quint32(f << 8 | i)) + QByteArray(96, char(f));
        fragments << data;
        // Flags: description index, default-base-is-moof; the run has a data offset only.
        const auto moofWith = [&](quint32 offset) {
            return box("moof",
                       fullBox("mfhd", {quint32(f + 1)}) +
                           box("traf", box("tfhd", be32(0x020002) + be32(1) + be32(entries[f])) +
                                           box("trun", be32(1) + be32(count) + be32(offset))));
        };
        // The data offset, the moof's size plus 8, points at the content of the mdat that follows
        // this moof.
        file += moofWith(quint32(moofWith(0).size() + 8)) + box("mdat", data);
    }
    ConversionResult got = R::NotRun;
    const QByteArray out = convertBytes(file, 0, 0, false, &got);
    QCOMPARE(got, result);
    if (result != R::Written) {
        QVERIFY(out.isEmpty());
        return;
    }
    // The expected mdat: the kept fragments' data in order.
    QByteArray media;
    for (int f : kept)
        media += fragments[f];
    const BoxView view(out);
    QCOMPARE(BoxView::u32(out, view.offset("mdat")), quint32(media.size() + 8));
    QCOMPARE(out.mid(view.offset("mdat") + 8, media.size()), media);
}

// Runs the test without a GUI application. The moc include provides Q_OBJECT's generated code for
// a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMp4Converter)
#include "tst_mp4converter.moc"
