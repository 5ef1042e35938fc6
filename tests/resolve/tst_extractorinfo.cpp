/*
 * Checks ExtractorInfo::fromJson, which turns an extractor's JSON answer into page details, a list
 * of formats and a short ranked list of thumbnails. Each case builds a QJsonObject, serializes it
 * with json() and checks the parsed fields. The cases cover format fields and their unknown
 * defaults, a single stream given at the top level, a playlist, and artist and track tags. They
 * also cover answers that are not objects, filtering of HTTP headers and the cap on thumbnails.
 */
#include "ExtractorInfo.h"

#include <QtTest>

class TestExtractorInfo : public QObject {
    Q_OBJECT

private slots:
    void readsTheVideo();
    void topLevelStream();
    void playlistStandsForItsFirstVideo();
    void tags_data();
    void tags();
    void notInformation_data();
    void notInformation();
    void headers_data();
    void headers();
    void longThumbnailList();
};

namespace {
// fromJson takes raw bytes, so every test object goes through this compact serialization first.
QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

void TestExtractorInfo::readsTheVideo() {
    // One audio-only format carries codecs, size, chunk size and headers; a second carries only an
    // id and a height.
    const QJsonObject audio{
        {"format_id", "140"},
        {"url", "https://media.example/a?sig=1"},
        {"ext", "m4a"},
        {"protocol", "https"},
        {"acodec", "mp4a.40.2"},
        {"vcodec", "none"},
        {"abr", 129.5},
        {"filesize", 3456789},
        {"downloader_options", QJsonObject{{"http_chunk_size", 10485760}}},
        {"http_headers", QJsonObject{{"User-Agent", "UA/1"}, {"Cookie", "a=b"}}},
    };
    const QJsonObject page{
        {"title", "Artist - Song (Official Video)"},
        {"artist", "Artist"},
        {"track", "Song"},
        {"album", "Album"},
        {"release_year", 1987},
        {"webpage_url", "https://www.youtube.com/watch?v=abc"},
        {"thumbnail", "https://i.example/max.webp"},
        {"thumbnails", QJsonArray{QJsonObject{{"url", "https://i.example/small.jpg"}},
                                  QJsonObject{{"url", "https://i.example/max.webp"}},
                                  QJsonObject{{"url", "https://i.example/mid.jpg"}}}},
        {"formats", QJsonArray{audio, QJsonObject{{"format_id", "18"}, {"height", 360}}}},
    };

    const std::optional<ExtractorInfo> info = ExtractorInfo::fromJson(json(page));
    QVERIFY(info);
    QCOMPARE(info->title, "Artist - Song (Official Video)");
    QCOMPARE(info->album, "Album");
    QCOMPARE(info->releaseYear, 1987);
    QCOMPARE(info->webpageUrl, QUrl("https://www.youtube.com/watch?v=abc"));
    // The expected order puts the named thumbnail first, then the other listed ones in reverse
    // list order, each once: small, max, mid becomes max, mid, small.
    const QList<QUrl> thumbnails{QUrl("https://i.example/max.webp"),
                                 QUrl("https://i.example/mid.jpg"),
                                 QUrl("https://i.example/small.jpg")};
    QCOMPARE(info->thumbnails, thumbnails);

    QCOMPARE(info->formats.size(), 2);
    const ExtractorFormat &first = info->formats[0];
    QCOMPARE(first.id, "140");
    QCOMPARE(first.url, QUrl("https://media.example/a?sig=1"));
    QCOMPARE(first.ext, "m4a");
    QCOMPARE(first.protocol, "https");
    // A vcodec of "none" marks the first format as audio only, while its acodec marks it as having
    // audio.
    QVERIFY(first.hasAudio());
    QVERIFY(!first.hasVideo());
    QCOMPARE(first.abr, 129.5);
    QCOMPARE(first.fileSize, 3456789);
    // chunkSize comes from the nested downloader_options.http_chunk_size.
    QCOMPARE(first.chunkSize, 10485760);
    QVERIFY(first.headers.contains(std::pair<QByteArray, QByteArray>("User-Agent", "UA/1")));
    QVERIFY(first.headers.contains(std::pair<QByteArray, QByteArray>("Cookie", "a=b")));
    QCOMPARE(first.headers.size(), 2);

    // What is not given stays unknown.
    const ExtractorFormat &second = info->formats[1];
    QCOMPARE(second.height, 360);
    // A missing file size reads as -1 and a missing chunk size as 0. With no codecs named, both
    // audio and video count as present.
    QCOMPARE(second.fileSize, -1);
    QCOMPARE(second.chunkSize, 0);
    QVERIFY(second.hasAudio() && second.hasVideo());
    QVERIFY(second.headers.isEmpty());
}

// The generic reader on a page with one media file names it at the top level only.
void TestExtractorInfo::topLevelStream() {
    const QJsonObject page{{"title", "clip"},
                           {"url", "http://127.0.0.1:1/clip.mp4"},
                           {"ext", "mp4"},
                           {"http_headers", QJsonObject{{"Referer", "http://127.0.0.1:1/"}}}};
    // The page has no "formats" array, so its own url, ext and headers become the single format.
    const std::optional<ExtractorInfo> info = ExtractorInfo::fromJson(json(page));
    QVERIFY(info);
    QCOMPARE(info->formats.size(), 1);
    QCOMPARE(info->formats[0].url, QUrl("http://127.0.0.1:1/clip.mp4"));
    QCOMPARE(info->formats[0].protocol, "http"); // from the address when not given
    QCOMPARE(info->formats[0].headers.size(), 1);
}

void TestExtractorInfo::playlistStandsForItsFirstVideo() {
    // The null first entry is passed over, and the first object entry stands for the playlist, so
    // its title replaces the playlist's own.
    const QJsonObject page{{"_type", "playlist"},
                           {"title", "A playlist"},
                           {"entries", QJsonArray{QJsonValue(), QJsonObject{{"title", "First"}},
                                                  QJsonObject{{"title", "Second"}}}}};
    const std::optional<ExtractorInfo> info = ExtractorInfo::fromJson(json(page));
    QVERIFY(info);
    QCOMPARE(info->title, "First");
}

void TestExtractorInfo::tags_data() {
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("track");
    QTest::addColumn<bool>("named");

    // Only a page with both artist and track gives named tags.
    QTest::newRow("both") << "Artist"
                          << "Song" << true;
    QTest::newRow("artist only") << "Artist"
                                 << "" << false;
    QTest::newRow("track only") << ""
                                << "Song" << false;
    QTest::newRow("neither") << ""
                             << "" << false;
}

void TestExtractorInfo::tags() {
    QFETCH(QString, artist);
    QFETCH(QString, track);
    QFETCH(bool, named);

    // Every row has the same title, which looks like artist and track joined. Rows without both
    // fields must still give an empty title tag, so the title is not split to fill the tags.
    QJsonObject page{{"title", "Artist - Song (Live)"}};
    if (!artist.isEmpty())
        page.insert("artist", artist);
    if (!track.isEmpty())
        page.insert("track", track);
    const MusicTags tags = ExtractorInfo::fromJson(json(page))->tags();
    QCOMPARE(!tags.title.empty(), named);
    if (named) {
        QCOMPARE(QString::fromStdString(tags.artist), artist);
        // A named title tag is the track, not the page title.
        QCOMPARE(QString::fromStdString(tags.title), track);
    }
}

void TestExtractorInfo::notInformation_data() {
    QTest::addColumn<QByteArray>("answer");

    // None of these answers is a JSON object: nothing, bytes that are not JSON, JSON cut short, an
    // array and a bare string.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x01\x02 not json at all");
    QTest::newRow("cut short") << QByteArray(R"({"title": "x", "formats": [)");
    QTest::newRow("an array") << QByteArray(R"([{"title": "x"}])");
    QTest::newRow("a string") << QByteArray(R"("title")");
}

void TestExtractorInfo::notInformation() {
    QFETCH(QByteArray, answer);
    // Each of these must give no information at all, not an empty one.
    QVERIFY(!ExtractorInfo::fromJson(answer));
}

void TestExtractorInfo::headers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sent");

    // Tabs and non-ASCII text are allowed in values, while CR, LF, NUL and DEL are not. A name
    // must be non-empty and free of spaces, colons and line breaks.
    QTest::newRow("plain") << "Referer"
                           << "https://www.example/watch?v=1" << true;
    QTest::newRow("tab in the value") << "X-Note"
                                      << "a\tb" << true;
    QTest::newRow("UTF-8 in the value") << "X-Title" << QString::fromUtf8("Sp\xc3\xa4t") << true;
    QTest::newRow("CR LF in the value") << "Cookie"
                                        << "a=b\r\nX-Injected: 1" << false;
    QTest::newRow("LF alone in the value") << "Cookie"
                                           << "a=b\nX-Injected: 1" << false;
    QTest::newRow("NUL in the value") << "Cookie" << QString("a=b") + QChar(0) + "c" << false;
    QTest::newRow("DEL in the value") << "Cookie"
                                      << "a=b\x7f" << false;
    QTest::newRow("CR LF in the name") << "X-A\r\nX-Injected"
                                       << "1" << false;
    QTest::newRow("colon in the name") << "X-Injected: 1\r\nX-B"
                                       << "1" << false;
    QTest::newRow("space in the name") << "X A"
                                       << "1" << false;
    QTest::newRow("empty name") << ""
                                << "1" << false;
}

// A header that would not stay one header line is left out, and its name kept for the note.
void TestExtractorInfo::headers() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, sent);
    // The tested header sits beside a plain User-Agent, which must be kept in every row.
    const QJsonObject format{{"format_id", "140"},
                             {"url", "https://media.example/a"},
                             {"http_headers", QJsonObject{{"User-Agent", "UA/1"}, {name, value}}}};
    const auto info = ExtractorInfo::fromJson(json(QJsonObject{{"formats", QJsonArray{format}}}));
    QVERIFY(info);
    const ExtractorFormat &read = info->formats.value(0);
    HttpHeaders expected{{"User-Agent", "UA/1"}};
    if (sent)
        expected.append({name.toUtf8(), value.toUtf8()});
    // Both lists are sorted, so only which headers are kept counts, not their order.
    std::sort(expected.begin(), expected.end());
    HttpHeaders headers = read.headers;
    std::sort(headers.begin(), headers.end());
    QCOMPARE(headers, expected);
    // A dropped header is reported by its UTF-8 name alone, and a kept one leaves the list empty.
    QCOMPARE(read.droppedHeaders, sent ? QList<QByteArray>() : QList<QByteArray>{name.toUtf8()});
}

// However long the list, a few best thumbnails are kept, best first and each once.
void TestExtractorInfo::longThumbnailList() {
    QJsonArray listed;
    // 100000 entries cover 50000 base names, each listed first as .jpg and then as .webp. The
    // named thumbnail, 49999.webp, is the last entry.
    for (int i = 0; i < 100000; ++i)
        listed.append(QJsonObject{
            {"url", QString("https://i.example/%1.%2").arg(i / 2).arg(i % 2 ? "webp" : "jpg")}});
    const auto info = ExtractorInfo::fromJson(
        json(QJsonObject{{"thumbnail", "https://i.example/49999.webp"}, {"thumbnails", listed}}));
    QVERIFY(info);
    QList<QUrl> best;
    // The expected list walks back from the last entry (49999.webp, 49999.jpg, 49998.webp and so
    // on) until maxThumbnails are taken, with the named thumbnail appearing only once.
    for (int i = 99999; best.size() < ExtractorInfo::maxThumbnails; --i)
        best.append(QString("https://i.example/%1.%2").arg(i / 2).arg(i % 2 ? "webp" : "jpg"));
    QCOMPARE(info->thumbnails, best);
}

QTEST_GUILESS_MAIN(TestExtractorInfo)
#include "tst_extractorinfo.moc"
