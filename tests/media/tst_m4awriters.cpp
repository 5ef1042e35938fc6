/*
 * Qt tests for MusicFileWriter: each test fills a SampleTable with sample offsets, sizes and
 * durations, writes it with fixed tags, brand and time, and reads the header back with BoxView to
 * check box sizes, sample tables, fixed bytes, tag layout and time stamps. frameParts and
 * frameFile build the common case of AAC frames, one per chunk, while tableBox and timeFields help
 * the chunk and time stamp tests. Two tests also assemble a whole file from header, media bytes
 * and tail in a temporary directory and need the FFmpeg tools, expecting one AAC stream and no
 * demuxer warnings.
 */
#include "BoxView.h"
#include "FfmpegTools.h"
#include "MusicFileWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {
// Seconds since 1970 for the time stamps.
constexpr quint64 fixedTime = 1700000000;

using Sizes = QList<quint32>;

// The music file of AAC frames of the given sizes, each a chunk of its own, as an FLV gives
// them.
MusicFileParts frameParts(const Sizes &sizes, uchar c0 = 0x12, uchar c1 = 0x10,
                          const QByteArray &title = "Song", const QByteArray &artist = "Band") {
    SampleTable table;
    table.timescale = 44100;
    table.description = MusicFileWriter::aacDescription({c0, c1});
    // Offsets start at 1000 and step by size + 15, so no frame follows the one before it in the
    // source; sizes {100, 200, 300} give 1000, 1115 and 1330. frameWriterLayout expects stco to
    // pack them back to back anyway.
    quint64 offset = 1000;
    for (quint32 size : sizes) {
        table.samples.push_back({offset, size, 1024, true});
        offset += size + 15;
    }
    // Called once all samples are in, in place of setting skip and length by hand as
    // durationsBeyond32Bits does.
    table.playAll();
    MusicFileParts parts;
    MusicFileWriter::write(table, MusicTags::titled(title.toStdString(), artist.toStdString()),
                           MusicFileWriter::Brands::FourWithZero, fixedTime, parts);
    return parts;
}

// Only the header bytes: the box tree up to and including the 8-byte mdat header, without the
// media data or the tail.
QByteArray frameFile(const Sizes &sizes, uchar c0 = 0x12, uchar c1 = 0x10,
                     const QByteArray &title = "Song", const QByteArray &artist = "Band") {
    const MusicFileParts parts = frameParts(sizes, c0, c1, title, artist);
    return QByteArray(reinterpret_cast<const char *>(parts.header.data()),
                      qsizetype(parts.header.size()));
}

// The size is written big-endian, then the type, with fill for the rest; type must be four
// characters or replace changes the length, and size must be at least 8.
QByteArray tableBox(const char *type, int size, char fill) {
    QByteArray box(size, fill);
    box[0] = char(size >> 24);
    box[1] = char(size >> 16);
    box[2] = char(size >> 8);
    box[3] = char(size);
    box.replace(4, 4, type);
    return box;
}

// Offsets of the five time fields: mvhd, tkhd creation and modification, mdhd creation and
// modification (the last is the fifth field, mdhd having two of them).
QList<qsizetype> timeFields(const BoxView &view) {
    // view.offset gives positions within the whole file, so these index the file bytes directly;
    // at +12 and +16 a version 0 box holds its creation and modification time.
    QList<qsizetype> out;
    for (const char *path : {"moov/mvhd", "moov/trak/tkhd", "moov/trak/mdia/mdhd"})
        out << view.offset(path) + 12 << view.offset(path) + 16;
    return out;
}
} // namespace

// Each _data slot feeds rows to the slot of the same name.
class TestM4aWriters : public QObject {
    Q_OBJECT

private slots:
    void frameWriterLayout_data();
    void frameWriterLayout();
    void fewFramesStayReadable_data();
    void fewFramesStayReadable();
    void frameWriterTree();
    void fixedContent();
    void tags_data();
    void tags();
    void sameBytesApartFromTimes();
    void chunksAndRuns();
    void durationsBeyond32Bits();
};

void TestM4aWriters::frameWriterLayout_data() {
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<quint32>("headerLength");
    QTest::addColumn<quint32>("duration");
    QTest::addColumn<QList<quint32>>("chunkRuns");
    // Fewer than two frames write only the chunk runs that exist.
    QTest::newRow("no frames") << Sizes() << 2821u << 0u << QList<quint32>{0};
    QTest::newRow("one frame") << Sizes{100} << 2849u << 1024u << QList<quint32>{1, 1, 1, 1};
    // stsc is its entry count then triples of first chunk, samples per chunk and description
    // index; from two frames on the last chunk gets an entry of its own, so three frames give
    // entries for chunk 1 and chunk 3, one sample each.
    QTest::newRow("100 200 300") << Sizes{100, 200, 300} << 2877u << 3072u
                                 << QList<quint32>{2, 1, 1, 1, 3, 1, 1};
    // The header is 2853 bytes plus 8 per frame, 4 in stsz and 4 in stco. One frame is 12 under,
    // 2849, as stsc has one entry, not two; no frames also drops the other stsc entry and the stts
    // run: 2853 - 24 - 8 = 2821.
    QTest::newRow("43 frames") << Sizes(43, 371) << 8 * 43 + 2853u << 43 * 1024u
                               << QList<quint32>{2, 1, 1, 1, 43, 1, 1};
    QTest::newRow("1000 frames") << Sizes(1000, 5) << 8 * 1000 + 2853u << 1000 * 1024u
                                 << QList<quint32>{2, 1, 1, 1, 1000, 1, 1};
}

void TestM4aWriters::frameWriterLayout() {
    QFETCH(Sizes, sizes);
    QFETCH(quint32, headerLength);
    QFETCH(quint32, duration);
    QFETCH(QList<quint32>, chunkRuns);
    const QByteArray file = frameFile(sizes);
    const BoxView view(file);
    quint32 media = 0;
    for (quint32 size : sizes)
        media += size;

    QCOMPARE(quint32(file.size()), headerLength);
    // The header ends in the mdat box header, whose size counts its own 8 bytes plus every frame.
    QCOMPARE(file.mid(headerLength - 4), QByteArray("mdat"));
    QCOMPARE(BoxView::u32(file, headerLength - 8), media + 8);
    // Version 0 boxes: the duration sits at byte 24 in mvhd and mdhd, and at 28 in tkhd, after its
    // track ID and a reserved word.
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 24), duration);
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 28), duration);
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 24), duration);

    const QString stbl = "moov/trak/mdia/minf/stbl/";
    const quint32 n = quint32(sizes.size());
    // One run of n samples lasting 1024 each, or no entries at all for no frames.
    const QList<quint32> runs = n ? QList<quint32>{1, n, 1024} : QList<quint32>{0};
    QCOMPARE(BoxView::entries(view.box(stbl + "stts")), runs);
    QCOMPARE(BoxView::entries(view.box(stbl + "stsc")), chunkRuns);
    QCOMPARE(BoxView::entries(view.box(stbl + "stsz")), QList<quint32>{n} + sizes);
    QList<quint32> offsets{n};
    // Samples are expected back to back from the end of the header, whatever gaps their source
    // offsets had.
    quint32 offset = headerLength;
    for (quint32 size : sizes) {
        offsets << offset;
        offset += size;
    }
    QCOMPARE(BoxView::entries(view.box(stbl + "stco")), offsets);
    // Everything outside stbl takes a fixed 2642 bytes; with three frames stbl is 2877 - 2642 =
    // 235, as in frameWriterTree.
    QCOMPARE(quint32(view.box("moov/trak/mdia/minf/stbl").size()), headerLength - 2642);
}

void TestM4aWriters::fewFramesStayReadable_data() {
    QTest::addColumn<Sizes>("sizes");
    QTest::newRow("no frames") << Sizes();
    QTest::newRow("one frame") << Sizes{6};
    QTest::newRow("two frames") << Sizes{6, 6};
}

// A music file from a source with almost no audio must still open in a player.
void TestM4aWriters::fewFramesStayReadable() {
    QFETCH(Sizes, sizes);
    // Fails with the names of the missing tools rather than running ffprobe without them.
    QVERIFY2(FfmpegTools::missing().isEmpty(), qPrintable(FfmpegTools::missing()));
    QByteArray file = frameFile(sizes);
    // Zero bytes give each frame its length, so the mdat size in the header matches the data that
    // follows.
    for (quint32 size : sizes)
        file += QByteArray(qsizetype(size), '\0');
    // A second frameParts call yields the tail; with the fixed time the same input gives the same
    // bytes.
    const std::vector<uint8_t> tail = frameParts(sizes).tail;
    file += QByteArray(reinterpret_cast<const char *>(tail.data()), qsizetype(tail.size()));

    QTemporaryDir dir;
    const QString path = dir.filePath("few.m4a");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    const QJsonArray streams = FfmpegTools::probe(path).value("streams").toArray();
    QCOMPARE(streams.size(), 1);
    // Every box as readers expect it, the empty fragment's too.
    QCOMPARE(FfmpegTools::demuxerWarnings(path), QString());
    QCOMPARE(streams.first().toObject().value("codec_name").toString(), QString("aac"));
}

void TestM4aWriters::frameWriterTree() {
    const QStringList expected = {
        "0 ftyp 32",   "0 moov 2789", "1 mvhd 108", "1 trak 468",     "2 tkhd 92", "2 mdia 368",
        "3 mdhd 32",   "3 hdlr 33",   "3 minf 295", "4 smhd 16",      "4 dinf 36", "5 dref 28",
        "6 url  12",   "4 stbl 235",  "5 stsd 103", "6 mp4a 87",      "7 esds 51", "5 stts 24",
        "5 stsc 40",   "5 stsz 32",   "5 stco 28",  "1 mvex 40",      "2 trex 32", "1 udta 2165",
        "2 meta 2157", "3 hdlr 34",   "3 ilst 64",  "4 \u00A9nam 28", "5 data 20", "4 \u00A9ART 28",
        "5 data 20",   "3 free 2047", "0 moof 48",  "1 mfhd 16",      "1 traf 24", "2 tfhd 16",
        "0 mdat 1008"};
    // Each entry is depth, type and size. Frames of 1000, 0 and 0 bytes make mdat 1008; meta is 12
    // + 34 + 64 + 2047 = 2157, the free box padding udta to 2165.
    QCOMPARE(BoxView(frameFile({1000, 0, 0})).tree(), expected);
}

void TestM4aWriters::fixedContent() {
    // Configuration bytes 0x11 0x90 in place of the default 0x12 0x10; the esds and mp4a bytes
    // below follow from them.
    const QByteArray file = frameFile({10}, 0x11, 0x90);
    const BoxView view(file);
    // FourWithZero gives a 32-byte ftyp, where Brands::Three in chunksAndRuns gives 28.
    QCOMPARE(view.box("ftyp"), QByteArray::fromHex("00000020667479704d344120000000004d34412"
                                                   "06d70343269736f6d00000000"));
    QCOMPARE(view.box("moov/trak/mdia/minf/stbl/stsd/mp4a/esds").mid(12),
             QByteArray::fromHex("0380808022000000048080801440150018000002635800"
                                 "01f40005808080021190068080800102"));
    // Channels and rate as the configuration gives them: stereo, 48000 Hz.
    QCOMPARE(view.box("moov/trak/mdia/minf/stbl/stsd/mp4a").mid(8, 28),
             QByteArray::fromHex("000000000000000100000000000000000002001000000000bb800000"));
    QCOMPARE(view.box("moov/udta/meta/hdlr"),
             QByteArray::fromHex("0000002268646c7200000000000000006d646972617070"
                                 "6c0000000000000000009d"));
    QCOMPARE(view.box("moov/mvex/trex").mid(12),
             QByteArray::fromHex("0000000100000001000000010000000800000000"));
    QCOMPARE(view.box("moof"), QByteArray::fromHex("000000306d6f6f66000000106d666864000000"
                                                   "0000000001000000187472616600000010746668"
                                                   "640000000000000001"));
    QCOMPARE(view.box("moov/trak/mdia/minf/dinf"),
             QByteArray::fromHex("0000002464696e660000001c6472656600000000000000010000000c"
                                 "75726c2000000001"));
    const QByteArray mvhd = view.box("moov/mvhd");
    const QByteArray matrix =
        QByteArray::fromHex("00010000 00000000 00000000 00000000 00010000 00000000 00000000 "
                            "00000000 40000000");
    // From byte 28: rate, volume, reserved bytes, the identity matrix, 24 predefined zero bytes
    // and the next track ID, 2, one past the single track's ID.
    QCOMPARE(mvhd.mid(28), QByteArray::fromHex("00010000 0100 0000") + QByteArray(8, '\0') +
                               matrix + QByteArray(24, '\0') + QByteArray::fromHex("00000002"));
    // The single track has ID 1.
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 20), 1u);
    // From byte 32: reserved, layer and alternate group as 12 zero bytes, then volume, reserved,
    // the matrix and zero width and height for an audio track.
    QCOMPARE(view.box("moov/trak/tkhd").mid(32), QByteArray(12, '\0') +
                                                     QByteArray::fromHex("0100 0000") + matrix +
                                                     QByteArray(8, '\0'));
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 8), 1u); // flags: enabled
    QCOMPARE(view.box("moov/trak/mdia/mdhd").mid(28), QByteArray::fromHex("15c70000"));

    // The tail is checked for an empty table.
    const std::vector<uint8_t> tail = frameParts({}).tail;
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(tail.data()), qsizetype(tail.size())),
             QByteArray::fromHex("000000186d667261000000106d66726f0000000000000018"));
}

void TestM4aWriters::tags_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("artist");
    QTest::addColumn<QByteArray>("storedTitle");
    QTest::addColumn<QByteArray>("storedArtist");
    // Title and artist together are expected to fit 2047 bytes, the room left when the free box in
    // meta shrinks to its 8-byte header.
    const QByteArray a1000(1000, 'a');
    const QByteArray euro = "\xE2\x82\xAC";
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("utf-8") << QByteArray("Caf\xC3\xA9") << euro << QByteArray("Caf\xC3\xA9")
                           << euro;
    QTest::newRow("exactly 2047") << a1000 << QByteArray(1047, 'b') << a1000
                                  << QByteArray(1047, 'b');
    // 1000 + 1100 is 53 bytes over, and only the artist is cut, to 1047.
    QTest::newRow("artist shortened first")
        << a1000 << QByteArray(1100, 'b') << a1000 << QByteArray(1047, 'b');
    // 2040 bytes leave 7 for the artist; a third three-byte euro sign would need 9, so two whole
    // ones are kept rather than part of a third.
    QTest::newRow("artist cut before a character")
        << QByteArray(2040, 'a') << euro.repeated(4) << QByteArray(2040, 'a') << euro.repeated(2);
    // The title alone is 2051 bytes, so the artist is dropped and the title cut before the first
    // euro sign, as 2045 + 3 would be 2048.
    QTest::newRow("long title drops the artist")
        << QByteArray(2045, 'a') + euro + euro << QByteArray("Band") << QByteArray(2045, 'a')
        << QByteArray();
}

void TestM4aWriters::tags() {
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, artist);
    QFETCH(QByteArray, storedTitle);
    QFETCH(QByteArray, storedArtist);
    const QByteArray file = frameFile({100}, 0x12, 0x10, title, artist);
    const BoxView view(file);
    const QByteArray name = view.box("moov/udta/meta/ilst/\u00A9nam/data");
    const QByteArray by = view.box("moov/udta/meta/ilst/\u00A9ART/data");
    // The text starts at byte 16, after the data box header, a type word and a locale word.
    QCOMPARE(name.mid(16), storedTitle);
    QCOMPARE(by.mid(16), storedArtist);
    // Type 1 and a zero locale for the title.
    QCOMPARE(name.mid(8, 8), QByteArray::fromHex("0000000100000000"));
    const qsizetype textBytes = storedTitle.size() + storedArtist.size();
    QCOMPARE(view.box("moov/udta").size(), 2165);
    // ilst is its 8-byte header plus two items of 8 + 16 bytes and their text: 56 + textBytes.
    QCOMPARE(view.box("moov/udta/meta/ilst").size(), textBytes + 56);
    const QByteArray free = view.box("moov/udta/meta/free");
    // free takes what the text leaves: 2055 - textBytes, so 2047 for "Song" and "Band", down to a
    // bare 8-byte header at 2047 text bytes.
    QCOMPARE(free.size(), 2055 - textBytes);
    QCOMPARE(free.mid(8), QByteArray(free.size() - 8, '\0'));
    // udta ends moov, and moof follows it directly.
    QCOMPARE(view.offset("moof"), view.offset("moov/udta") + 2165);
}

// The time stamps are the caller's time, so the same input always gives the same bytes.
void TestM4aWriters::sameBytesApartFromTimes() {
    const QByteArray first = frameFile({100, 7, 9000});
    const QByteArray second = frameFile({100, 7, 9000});
    for (qsizetype at : timeFields(BoxView(first)))
        QCOMPARE(BoxView::u32(first, at), quint32(fixedTime + 2082844800u));
    // Past the time fields, two runs give identical bytes.
    QCOMPARE(first, second);
}

// Samples of an MP4 track: chunks are the runs stored back to back, durations keep their
// runs, the sample description is copied, the media data is where the samples lie.
void TestM4aWriters::chunksAndRuns() {
    // A 40-byte stsd of filler bytes, which the writer is expected to copy unchanged.
    const QByteArray stsd = tableBox("stsd", 40, 's');
    SampleTable table;
    table.timescale = 48000;
    table.description.assign(stsd.begin(), stsd.end());
    // Chunks of 3, 3 and 1 samples: a new chunk starts where the input says so, and where
    // a sample does not follow the one before it.
    const struct {
        quint64 offset;
        quint32 size;
        quint32 duration;
        bool chunkStart;
    } samples[] = {{100, 10, 1024, true}, {110, 20, 1024, false}, {130, 30, 1024, false},
                   {500, 10, 1024, true}, {510, 10, 960, false},  {520, 10, 960, false},
                   {900, 40, 960, false}};
    for (const auto &sample : samples)
        table.samples.push_back({sample.offset, sample.size, sample.duration, sample.chunkStart});
    table.playAll();
    MusicFileParts parts;
    QVERIFY(MusicFileWriter::write(table, MusicTags::titled("T", "A"),
                                   MusicFileWriter::Brands::Three, fixedTime, parts));
    const QByteArray header(reinterpret_cast<const char *>(parts.header.data()),
                            qsizetype(parts.header.size()));
    const BoxView view(header);
    QCOMPARE(view.box("ftyp"),
             QByteArray::fromHex("0000001c667479704d344120000000004d3441206d70343269736f6d"));
    const QString stbl = "moov/trak/mdia/minf/stbl/";
    QCOMPARE(view.box(stbl + "stsd"), stsd);
    QCOMPARE(BoxView::entries(view.box(stbl + "stts")), (QList<quint32>{2, 4, 1024, 3, 960}));
    // Chunks 1 and 2 hold three samples each and chunk 3 one; chunk 2 matches chunk 1 and needs no
    // entry.
    QCOMPARE(BoxView::entries(view.box(stbl + "stsc")), (QList<quint32>{2, 1, 3, 1, 3, 1, 1}));
    QCOMPARE(BoxView::entries(view.box(stbl + "stsz")),
             (QList<quint32>{7, 10, 20, 30, 10, 10, 10, 40}));
    const quint32 start = quint32(header.size());
    // Chunks lie back to back after the header: the first holds 10 + 20 + 30 = 60 bytes and the
    // second 30, so they start at start, start + 60 and start + 90.
    QCOMPARE(BoxView::entries(view.box(stbl + "stco")),
             (QList<quint32>{3, start, start + 60, start + 90}));
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 20), 48000u);
    // In the table's timescale: 4096 + 2880 = 6976.
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 24), 4 * 1024u + 3 * 960u);
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 20), 48000u);
    // mdat counts all 130 sample bytes plus its own header.
    QCOMPARE(BoxView::u32(header, header.size() - 8), 130u + 8);
    QCOMPARE(header.right(4), QByteArray("mdat"));
    // parts.media lists the source range of each chunk, in the order stco places them after the
    // header.
    QCOMPARE(parts.media.size(), size_t(3));
    QCOMPARE(parts.media[0].offset, 100u);
    QCOMPARE(parts.media[0].length, 60u);
    QCOMPARE(parts.media[1].offset, 500u);
    QCOMPARE(parts.media[1].length, 30u);
    QCOMPARE(parts.media[2].offset, 900u);
    QCOMPARE(parts.media[2].length, 40u);
}

// Three samples of 2 * 10^9 units, played from 2.2 * 10^9 on for 3 * 10^9: every duration and
// the edit list go into 64-bit (version 1) boxes, which ffprobe reads.
void TestM4aWriters::durationsBeyond32Bits() {
    SampleTable table;
    table.timescale = 48000;
    table.description = MusicFileWriter::aacDescription({0x11, 0x90});
    // Contiguous 6-byte samples of 2000000000 units each, so the media lasts 6000000000 units,
    // past 2^32 = 4294967296.
    for (quint64 offset : {1000, 1006, 1012})
        table.samples.push_back({offset, 6, 2000000000, false});
    // The edit starts 2200000000 units into the media and lasts 3000000000.
    table.skip = 2200000000;
    table.length = 3000000000;
    MusicFileParts parts;
    QVERIFY(MusicFileWriter::write(table, MusicTags::titled("Song", "Band"),
                                   MusicFileWriter::Brands::Three, fixedTime, parts));
    const QByteArray header(reinterpret_cast<const char *>(parts.header.data()),
                            qsizetype(parts.header.size()));
    const BoxView view(header);
    // Reads a big-endian 64-bit field as two 32-bit halves.
    const auto u64 = [](const QByteArray &box, qsizetype at) {
        return quint64(BoxView::u32(box, at)) << 32 | BoxView::u32(box, at + 4);
    };
    // Version 1: 64-bit creation and modification times, then the timescale and duration.
    for (const char *path :
         {"moov/mvhd", "moov/trak/tkhd", "moov/trak/mdia/mdhd", "moov/trak/edts/elst"})
        QCOMPARE(view.box(path).at(8), char(1));
    // In version 1, mvhd has 8-byte times at 12 and 20, the timescale at 28 and the duration at
    // 32; tkhd puts its track ID and a reserved word before the duration at 36.
    QCOMPARE(u64(view.box("moov/mvhd"), 12), quint64(fixedTime + 2082844800));
    // The movie and track last the edit's 3000000000 units, which fits 32 bits, yet these boxes
    // are expected at version 1 as well.
    QCOMPARE(u64(view.box("moov/mvhd"), 32), quint64(3000000000));
    QCOMPARE(u64(view.box("moov/trak/tkhd"), 36), quint64(3000000000));
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 28), 48000u);
    QCOMPARE(u64(view.box("moov/trak/mdia/mdhd"), 32), quint64(6000000000));
    const QByteArray elst = view.box("moov/trak/edts/elst");
    // One edit, with its segment duration at 16 and media start time at 24, each 8 bytes.
    QCOMPARE(BoxView::u32(elst, 12), 1u);
    QCOMPARE(u64(elst, 16), quint64(3000000000));
    QCOMPARE(u64(elst, 24), quint64(2200000000));

    QTemporaryDir dir;
    const QString path = dir.filePath("long.m4a");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The 18 zero bytes are the three 6-byte samples, matching the mdat size in the header.
    out.write(header + QByteArray(18, '\0') +
              QByteArray(reinterpret_cast<const char *>(parts.tail.data()),
                         qsizetype(parts.tail.size())));
    out.close();
    QCOMPARE(FfmpegTools::demuxerWarnings(path), QString());
    const QJsonObject probe = FfmpegTools::probe(path);
    // 3000000000 / 48000 = 62500 seconds, the edit's length rather than the 125000 seconds of
    // media.
    QCOMPARE(probe.value("format").toObject().value("duration").toString().toDouble(), 62500.0);
}

// Runs the slots without creating a Qt application object.
QTEST_APPLESS_MAIN(TestM4aWriters)
#include "tst_m4awriters.moc"
