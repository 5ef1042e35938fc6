#include "BoxView.h"
#include "FfmpegTools.h"
#include "M4aFrameWriter.h"
#include "M4aTableWriter.h"

#include <QJsonArray>
#include <QtTest>

#include <ctime>

namespace {
using Sizes = QList<quint32>;

QByteArray frameFile(const Sizes &sizes, uchar c0 = 0x12, uchar c1 = 0x10,
                     const QByteArray &title = "Song", const QByteArray &artist = "Band") {
    quint32 media = 0;
    for (quint32 size : sizes)
        media += size;
    M4aFrameWriter writer(quint32(sizes.size()), sizes.constData(), media);
    QByteArray header(qsizetype(writer.headerLength()), '\xEE');
    writer.writeHeader(reinterpret_cast<uint8_t *>(header.data()), c0, c1, title.constData(),
                       artist.constData());
    return header.left(writer.writtenLength());
}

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
    QList<qsizetype> out;
    for (const char *path : {"moov/mvhd", "moov/trak/tkhd", "moov/trak/mdia/mdhd"})
        out << view.offset(path) + 12 << view.offset(path) + 16;
    return out;
}
} // namespace

class TestM4aWriters : public QObject {
    Q_OBJECT

private slots:
    void frameWriterLayout_data();
    void frameWriterLayout();
    void fewFramesStayReadable_data();
    void fewFramesStayReadable();
    void timescaleFromConfig_data();
    void timescaleFromConfig();
    void frameWriterTree();
    void fixedContent();
    void tags_data();
    void tags();
    void sameBytesApartFromTimes();
    void tableWriter();
};

void TestM4aWriters::frameWriterLayout_data() {
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<quint32>("headerLength");
    QTest::addColumn<quint32>("duration");
    QTest::addColumn<QList<quint32>>("chunkRuns");
    // Fewer than two frames write only the chunk runs that exist.
    QTest::newRow("no frames") << Sizes() << 2829u << 0u << QList<quint32>{0};
    QTest::newRow("one frame") << Sizes{100} << 2849u << 1024u << QList<quint32>{1, 1, 1, 1};
    QTest::newRow("100 200 300") << Sizes{100, 200, 300} << 2877u << 3072u
                                 << QList<quint32>{2, 1, 1, 1, 3, 1, 1};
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
    QCOMPARE(file.mid(headerLength - 4), QByteArray("mdat"));
    QCOMPARE(BoxView::u32(file, headerLength - 8), media + 8);
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 24), duration);
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 28), duration);
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 24), duration);

    const QString stbl = "moov/trak/mdia/minf/stbl/";
    const quint32 n = quint32(sizes.size());
    QCOMPARE(BoxView::entries(view.box(stbl + "stts")), (QList<quint32>{1, n, 1024}));
    QCOMPARE(BoxView::entries(view.box(stbl + "stsc")), chunkRuns);
    QCOMPARE(BoxView::entries(view.box(stbl + "stsz")), QList<quint32>{n} + sizes);
    QList<quint32> offsets{n};
    quint32 offset = headerLength;
    for (quint32 size : sizes) {
        offsets << offset;
        offset += size;
    }
    QCOMPARE(BoxView::entries(view.box(stbl + "stco")), offsets);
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
    QVERIFY2(FfmpegTools::missing().isEmpty(), qPrintable(FfmpegTools::missing()));
    QByteArray file = frameFile(sizes);
    for (quint32 size : sizes)
        file += QByteArray(qsizetype(size), '\0');
    M4aFrameWriter tail(0, nullptr, 0);
    QByteArray mfra(24, '\0');
    tail.writeTail(reinterpret_cast<uint8_t *>(mfra.data()));
    file += mfra;

    QTemporaryDir dir;
    const QString path = dir.filePath("few.m4a");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    const QJsonArray streams = FfmpegTools::probe(path).value("streams").toArray();
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams.first().toObject().value("codec_name").toString(), QString("aac"));
}

void TestM4aWriters::timescaleFromConfig_data() {
    QTest::addColumn<uchar>("c0");
    QTest::addColumn<uchar>("c1");
    QTest::addColumn<quint32>("rate");
    QTest::newRow("index 4") << uchar(0x12) << uchar(0x10) << 44100u;
    QTest::newRow("index 3") << uchar(0x11) << uchar(0x90) << 48000u;
    QTest::newRow("index 0") << uchar(0x10) << uchar(0x00) << 96000u;
    QTest::newRow("index 7, high c1 bit") << uchar(0x13) << uchar(0x88) << 22050u;
    QTest::newRow("index 12") << uchar(0x16) << uchar(0x08) << 7350u;
    QTest::newRow("index 13") << uchar(0x16) << uchar(0x88) << 44100u;
    QTest::newRow("index 14") << uchar(0x17) << uchar(0x08) << 44100u;
    QTest::newRow("index 15") << uchar(0x17) << uchar(0x88) << 44100u;
}

void TestM4aWriters::timescaleFromConfig() {
    QFETCH(uchar, c0);
    QFETCH(uchar, c1);
    QFETCH(quint32, rate);
    const BoxView view(frameFile({300}, c0, c1));
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 20), rate);
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 20), rate);
    // The sample entry keeps its fixed 44100 Hz; the configuration carries the real rate.
    const QByteArray esds = view.box("moov/trak/mdia/minf/stbl/stsd/mp4a/esds");
    QCOMPARE(uchar(esds[12 + 31]), c0);
    QCOMPARE(uchar(esds[12 + 32]), c1);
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
    QCOMPARE(BoxView(frameFile({1000, 0, 0})).tree(), expected);
}

void TestM4aWriters::fixedContent() {
    const QByteArray file = frameFile({10}, 0x11, 0x90);
    const BoxView view(file);
    QCOMPARE(view.box("ftyp"), QByteArray::fromHex("00000020667479704d344120000000004d34412"
                                                   "06d70343269736f6d00000000"));
    QCOMPARE(view.box("moov/trak/mdia/minf/stbl/stsd/mp4a/esds").mid(12),
             QByteArray::fromHex("0380808022000000048080801440150018000002635800"
                                 "01f40005808080021190068080800102"));
    QCOMPARE(view.box("moov/trak/mdia/minf/stbl/stsd/mp4a").mid(8, 28),
             QByteArray::fromHex("000000000000000100000000000000000002001000000000ac440000"));
    QCOMPARE(view.box("moov/udta/meta/hdlr"),
             QByteArray::fromHex("0000002268646c7200000000000000006d646972617070"
                                 "6c0000000000000000009d"));
    QCOMPARE(view.box("moov/mvex/trex").mid(12),
             QByteArray::fromHex("0000000100000001000000010000000800000000"));
    QCOMPARE(view.box("moof"), QByteArray::fromHex("000000306d6f6f66000000106d666864000000"
                                                   "0000000001000000187472616600000010746668"
                                                   "640000001000000008"));
    QCOMPARE(view.box("moov/trak/mdia/minf/dinf"),
             QByteArray::fromHex("0000002464696e660000001c6472656600000000000000010000000c"
                                 "75726c2000000001"));
    const QByteArray mvhd = view.box("moov/mvhd");
    const QByteArray matrix =
        QByteArray::fromHex("00010000 00000000 00000000 00000000 00010000 00000000 00000000 "
                            "00000000 40000000");
    QCOMPARE(mvhd.mid(28), QByteArray::fromHex("00010000 0100 0000") + QByteArray(8, '\0') +
                               matrix + QByteArray(24, '\0') + QByteArray::fromHex("00000002"));
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 20), 1u);
    QCOMPARE(view.box("moov/trak/tkhd").mid(32), QByteArray(12, '\0') +
                                                     QByteArray::fromHex("0100 0000") + matrix +
                                                     QByteArray(8, '\0'));
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 8), 1u); // flags: enabled
    QCOMPARE(view.box("moov/trak/mdia/mdhd").mid(28), QByteArray::fromHex("15c70000"));

    M4aFrameWriter writer(0, nullptr, 0);
    QByteArray tail(24, '\xEE');
    writer.writeTail(reinterpret_cast<uint8_t *>(tail.data()));
    QCOMPARE(writer.writtenLength(), 24u);
    QCOMPARE(tail, QByteArray::fromHex("000000186d667261000000106d66726f0000000000000018"));
}

void TestM4aWriters::tags_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("artist");
    QTest::addColumn<QByteArray>("storedTitle");
    QTest::addColumn<QByteArray>("storedArtist");
    const QByteArray a1000(1000, 'a');
    const QByteArray euro = "\xE2\x82\xAC";
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("utf-8") << QByteArray("Caf\xC3\xA9") << euro << QByteArray("Caf\xC3\xA9")
                           << euro;
    QTest::newRow("exactly 2047") << a1000 << QByteArray(1047, 'b') << a1000
                                  << QByteArray(1047, 'b');
    QTest::newRow("artist shortened first")
        << a1000 << QByteArray(1100, 'b') << a1000 << QByteArray(1047, 'b');
    QTest::newRow("artist cut before a character")
        << QByteArray(2040, 'a') << euro.repeated(4) << QByteArray(2040, 'a') << euro.repeated(2);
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
    QCOMPARE(name.mid(16), storedTitle);
    QCOMPARE(by.mid(16), storedArtist);
    QCOMPARE(name.mid(8, 8), QByteArray::fromHex("0000000100000000"));
    const qsizetype textBytes = storedTitle.size() + storedArtist.size();
    QCOMPARE(view.box("moov/udta").size(), 2165);
    QCOMPARE(view.box("moov/udta/meta/ilst").size(), textBytes + 56);
    const QByteArray free = view.box("moov/udta/meta/free");
    QCOMPARE(free.size(), 2055 - textBytes);
    QCOMPARE(free.mid(8), QByteArray(free.size() - 8, '\0'));
    QCOMPARE(view.offset("moof"), view.offset("moov/udta") + 2165);
}

void TestM4aWriters::sameBytesApartFromTimes() {
    const quint32 before = quint32(quint64(std::time(nullptr)) + 2082844800u);
    QByteArray first = frameFile({100, 7, 9000});
    QByteArray second = frameFile({100, 7, 9000});
    const quint32 after = quint32(quint64(std::time(nullptr)) + 2082844800u);
    for (QByteArray *file : {&first, &second}) {
        for (qsizetype at : timeFields(BoxView(*file))) {
            const quint32 stamp = BoxView::u32(*file, at);
            QVERIFY2(stamp >= before && stamp <= after, "creation time is not the current time");
            file->replace(at, 4, QByteArray(4, '\0'));
        }
    }
    QCOMPARE(first, second);
}

void TestM4aWriters::tableWriter() {
    const QByteArray stsd = tableBox("stsd", 40, 's');
    const QByteArray stts = tableBox("stts", 24, 't');
    const QByteArray stsc = tableBox("stsc", 28, 'c');
    const QByteArray stsz = tableBox("stsz", 32, 'z');
    const QByteArray stco = tableBox("stco", 20, 'o');
    const quint32 sum = 40 + 24 + 28 + 32 + 20;
    M4aTableWriter writer(48000, 123456, 40, 24, 28, 32, 20, 5000);
    QCOMPARE(writer.headerLength(), 2646 + sum);
    QByteArray header(qsizetype(writer.headerLength()), '\xEE');
    auto bytes = [](const QByteArray &box) {
        return reinterpret_cast<const uint8_t *>(box.constData());
    };
    writer.writeHeader(reinterpret_cast<uint8_t *>(header.data()), bytes(stsd), bytes(stts),
                       bytes(stsc), bytes(stsz), bytes(stco), "T", "A");
    QCOMPARE(writer.writtenLength(), 2646 + sum);

    const BoxView view(header);
    QCOMPARE(view.box("ftyp"),
             QByteArray::fromHex("0000001c667479704d344120000000004d3441206d70343269736f6d"));
    QCOMPARE(view.box("moov/trak/mdia/minf/stbl").mid(8), stsd + stts + stsc + stsz + stco);
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 20), 48000u);
    QCOMPARE(BoxView::u32(view.box("moov/mvhd"), 24), 123456u);
    QCOMPARE(BoxView::u32(view.box("moov/trak/tkhd"), 28), 123456u);
    QCOMPARE(BoxView::u32(view.box("moov/trak/mdia/mdhd"), 20), 48000u);
    QCOMPARE(BoxView::u32(header, header.size() - 8), 5008u);
    QCOMPARE(header.right(4), QByteArray("mdat"));
}

QTEST_APPLESS_MAIN(TestM4aWriters)
#include "tst_m4awriters.moc"
