// Music jobs from link to music file, headless: the real extractor (Debian's yt-dlp) reads
// the service's recorded information through a wrapper that CLIPWREN_EXTRACTOR names, the
// streams and thumbnails come from the test server on 127.0.0.1, and the music file is read
// back by ffprobe and by GStreamer.

#include "BoxView.h"
#include "DownloadJob.h"
#include "Downloader.h"
#include "FfmpegTools.h"
#include "RecordedExtractor.h"
#include "TestHttpServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int waitMs = 60000;
// The pieces the recorded formats are fetched in, in place of the service's 10 MB.
const qint64 pieceBytes = 30000;

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The attached picture as ffprobe sees it: "codec WIDTHxHEIGHT", empty when there is none.
QString attachedPicture(const QString &path) {
    for (const QJsonValue &stream : FfmpegTools::probe(path).value("streams").toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value("disposition").toObject().value("attached_pic").toInt() == 1)
            return QString("%1 %2x%3")
                .arg(s.value("codec_name").toString())
                .arg(s.value("width").toInt())
                .arg(s.value("height").toInt());
    }
    return QString();
}

// The picture in the file's tags as GStreamer sees it: "image/jpeg WIDTHxHEIGHT", empty when
// there is none.
QString gstreamerImage(const QString &path) {
    const QString out = run("gst-discoverer-1.0", {"-v", path});
    const QRegularExpression image(
        R"(image: buffer of \d+ bytes, type: ([\w/]+), width=\(int\)(\d+), height=\(int\)(\d+))");
    const QRegularExpressionMatch found = image.match(out);
    return found.hasMatch()
               ? QString("%1 %2x%3").arg(found.captured(1), found.captured(2), found.captured(3))
               : QString();
}

QString tagOf(const QString &path, const char *name) {
    return FfmpegTools::probe(path)
        .value("format")
        .toObject()
        .value("tags")
        .toObject()
        .value(name)
        .toString();
}

} // namespace

Q_DECLARE_METATYPE(JobState)

class TestDownloadJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { qunsetenv("CLIPWREN_EXTRACTOR"); }
    // First: no image plugin may have been loaded before it hides them.
    void withoutTheWebpPlugin_data();
    void withoutTheWebpPlugin();
    void musicFromRecordedInformation_data();
    void musicFromRecordedInformation();
    void hostileAnswers_data();
    void hostileAnswers();

private:
    // Runs a Music job for the recorded video into a new folder, the recorded thumbnails'
    // paths replaced by thumbnailPaths unless empty; its end and its file.
    struct Outcome {
        JobState state;
        QString reason;
        QString file;
        QStringList left; // everything in the folder afterwards
    };
    Outcome runJob(const QByteArray &thumbnailPaths, int pictureTimeLimitMs = 60000);

    QTemporaryDir dir;
    TestHttpServer server;
    QString extractor;
    QStringList pluginPaths; // where Qt finds its plugins
    QString dash;            // the audio-only fragmented MP4 served as format 140
    QByteArray recorded;     // the information with the server's address in place
    // How format 140 is served: "ranged" as the service does, "whole" or "cut" (after its
    // second fragment) without a length and ignoring ranges.
    QByteArray audioServed = "ranged";
    int outputs = 0;
};

void TestDownloadJob::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(server.isListening());
    pluginPaths = QCoreApplication::libraryPaths();
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY2(!QStandardPaths::findExecutable("gst-discoverer-1.0").isEmpty(),
             "gst-discoverer-1.0 is not installed (tools/install-deps.sh installs it)");
    extractor = RecordedExtractor::find(dir.path());
    QVERIFY2(!extractor.isEmpty(), "yt-dlp is not installed (tools/install-deps.sh installs it)");
    qunsetenv("CLIPWREN_INFO_ENDPOINT");

    // The service's DASH audio: about 200 kB of AAC in fragments of two seconds, over
    // several pieces.
    const QString video = dir.filePath("video.mp4");
    QString made = FfmpegTools::make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f",
                                      "lavfi", "-i", "sine=frequency=440", "-t", "12", "-c:v",
                                      "libx264", "-c:a", "aac", "-b:a", "128k", video});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    dash = dir.filePath("dash-audio.m4a");
    made = FfmpegTools::make({"-i", video, "-vn", "-c:a", "copy", "-f", "mp4", "-frag_duration",
                              "2000000", "-movflags", "frag_keyframe+empty_moov+default_base_moof",
                              dash});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    QVERIFY(QFileInfo(dash).size() > 3 * pieceBytes);
    const QByteArray audio = fileBytes(dash);
    qsizetype offset = 0;
    QList<qsizetype> fragments;
    for (const QString &line : BoxView(audio).tree()) {
        const QStringList fields = line.split(' ');
        if (fields[0] == "0" && fields[1] == "moof")
            fragments.append(offset);
        if (fields[0] == "0")
            offset += fields[2].toLongLong();
    }
    QVERIFY(fragments.size() >= 4);
    const QByteArray cut = audio.left(fragments[2]);
    server.route("/videoplayback", [this, audio, cut](const TestHttpRequest &request) {
        TestHttpResponse response; // only the audio is ever fetched
        response.status = 404;
        if (request.query("itag") != "140")
            return response;
        if (audioServed == "ranged")
            return TestHttpServer::ranged(audio, request, "\"itag140\"");
        response.status = 200;
        response.body = audioServed == "cut" ? cut : audio;
        response.framing = TestHttpResponse::Framing::Close;
        return response;
    });

    const QString webp = dir.filePath("cover.webp");
    made = FfmpegTools::make(
        {"-f", "lavfi", "-i", "color=c=red:size=64x48", "-frames:v", "1", "-c:v", "libwebp", webp});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    server.serveFile("/vi/abcdefghijk/maxresdefault.webp", webp, "image/webp");
    TestHttpResponse broken;
    broken.body = QByteArray("RIFF\x10\x00\x00\x00WEBP", 12) + "VP8 not a picture";
    server.route("/vi/abcdefghijk/broken.webp", broken);
    const QString jpeg = dir.filePath("cover.jpg");
    made =
        FfmpegTools::make({"-f", "lavfi", "-i", "color=c=blue:size=32x24", "-frames:v", "1", jpeg});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    for (const char *path : {"/vi/abcdefghijk/default.jpg", "/vi/abcdefghijk/hqdefault.jpg"})
        server.serveFile(path, jpeg, "image/jpeg");
    // Pictures no one should wait for or keep: 2 GiB by their length, 17 MB without one,
    // and one that stops after its first bytes.
    const QByteArray jpegBytes = fileBytes(jpeg);
    TestHttpResponse huge;
    huge.raw = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 2147483648\r\n\r\n" +
               jpegBytes;
    server.route("/vi/abcdefghijk/huge.jpg", huge);
    TestHttpResponse endless;
    endless.body = jpegBytes + QByteArray(17 * 1024 * 1024, '\0');
    endless.framing = TestHttpResponse::Framing::Close;
    server.route("/vi/abcdefghijk/endless.jpg", endless);
    TestHttpResponse stalled;
    stalled.body = jpegBytes;
    stalled.stallAfter = 100;
    server.route("/vi/abcdefghijk/stalled.jpg", stalled);

    // The served audio's size and duration in place of the service's.
    recorded =
        RecordedExtractor::serviceInfo(server.url("").toString().toUtf8())
            .replace("10485760", QByteArray::number(pieceBytes))
            .replace("\"filesize\": 3456789", "\"filesize\": " + QByteArray::number(audio.size()))
            .replace("\"duration\": 212", "\"duration\": 12");
    QVERIFY(recorded.contains(QByteArray::number(pieceBytes)));
    QVERIFY(recorded.contains("\"duration\": 12,"));
    QVERIFY(recorded.contains(QByteArray::number(audio.size())));
}

TestDownloadJob::Outcome TestDownloadJob::runJob(const QByteArray &thumbnailPaths,
                                                 int pictureTimeLimitMs) {
    QByteArray info = recorded;
    // The recorded thumbnails are two JPEGs and the WebP, the WebP first.
    if (!thumbnailPaths.isEmpty())
        info.replace("/vi/abcdefghijk/default.jpg", thumbnailPaths)
            .replace("/vi/abcdefghijk/hqdefault.jpg", thumbnailPaths)
            .replace("/vi/abcdefghijk/maxresdefault.webp", thumbnailPaths);
    if (RecordedExtractor::use(extractor, dir.path(), info).isEmpty())
        return {JobState::FindingVideo, "no extractor", QString(), QStringList()};
    const QString folder = dir.filePath("out" + QString::number(++outputs));
    QDir().mkpath(folder);

    Downloader downloader;
    downloader.setMemoryFetchTimeLimit(pictureTimeLimitMs);
    DownloadJob::Request request;
    request.link = "https://www.youtube.com/watch?v=abcdefghijk";
    request.videoId = "abcdefghijk";
    request.outputDir = folder + '/';
    DownloadJob job(downloader, request, nullptr);
    QSignalSpy ended(&job, &DownloadJob::ended);
    job.start();
    if (!ended.wait(waitMs))
        return {JobState::FindingVideo, "no end", QString(), QStringList()};
    return {ended.first().at(0).value<JobState>(), ended.first().at(1).toString(), job.name(),
            QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot)};
}

void TestDownloadJob::withoutTheWebpPlugin_data() {
    QTest::addColumn<QByteArray>("thumbnails"); // the recorded thumbnails' paths become this
    QTest::addColumn<QString>("reason");        // a part of the end's reason
    QTest::addColumn<QString>("cover");         // as ffprobe and GStreamer see it; empty for none

    QTest::newRow("only the WebP: no cover, and why")
        << QByteArray("/vi/abcdefghijk/maxresdefault.webp") << "WebP image plugin is not installed"
        << QString();
    QTest::newRow("the list as the site gives it, WebP first: a JPEG")
        << QByteArray() << QString() << "32x24";
}

// Without Qt's WebP plugin the job still makes the music file, with a JPEG from the list
// where there is one, and says why it has no cover where there is none.
void TestDownloadJob::withoutTheWebpPlugin() {
    QFETCH(QByteArray, thumbnails);
    QFETCH(QString, reason);
    QFETCH(QString, cover);
    // Hidden until the tests that need the plugins: once Qt has seen them again, it keeps
    // them.
    QCoreApplication::setLibraryPaths({dir.filePath("no-plugins")});
    const Outcome end = runJob(thumbnails);
    QCOMPARE(end.state, JobState::Done);
    QVERIFY2(reason.isEmpty() ? end.reason.isEmpty() : end.reason.contains(reason),
             qPrintable(end.reason));
    QCOMPARE(end.left, QStringList{QFileInfo(end.file).fileName()});
    QCOMPARE(FfmpegTools::audioPackets(end.file), FfmpegTools::audioPackets(dash));
    QCOMPARE(attachedPicture(end.file), cover.isEmpty() ? QString() : "mjpeg " + cover);
    QCOMPARE(gstreamerImage(end.file), cover.isEmpty() ? QString() : "image/jpeg " + cover);
}

void TestDownloadJob::musicFromRecordedInformation_data() {
    QTest::addColumn<QByteArray>("thumbnails"); // the recorded thumbnails' paths become this
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("cover"); // as ffprobe and GStreamer see it; empty for none

    QTest::newRow("the WebP first: turned into JPEG")
        << QByteArray("/vi/abcdefghijk/maxresdefault.webp") << QString() << "64x48";
    QTest::newRow("a WebP that is no picture")
        << QByteArray("/vi/abcdefghijk/broken.webp")
        << "The music file has no cover art: the WebP picture cannot be read" << QString();
}

// The recorded formats carry http_chunk_size: format 140, the audio alone, comes in Range
// pieces of that size with its own headers; nothing else is fetched. The music file holds the
// stream's packets, the extractor's tags and the thumbnail as a JPEG cover.
void TestDownloadJob::musicFromRecordedInformation() {
    QFETCH(QByteArray, thumbnails);
    QFETCH(QString, reason);
    QFETCH(QString, cover);
    QCoreApplication::setLibraryPaths(pluginPaths);
    const int before = int(server.requests().size());
    const Outcome end = runJob(thumbnails);
    QCOMPARE(end.state, JobState::Done);
    QCOMPARE(end.reason, reason);
    QCOMPARE(end.left, QStringList{QFileInfo(end.file).fileName()});
    QVERIFY(end.file.endsWith(".m4a"));

    const qint64 size = QFileInfo(dash).size();
    QByteArrayList ranges, expected;
    for (qint64 from = 0; from < size; from += pieceBytes)
        expected.append("bytes=" + QByteArray::number(from) + '-' +
                        QByteArray::number(std::min(from + pieceBytes, size) - 1));
    for (qsizetype i = before; i < server.requests().size(); ++i) {
        const TestHttpRequest &request = server.requests()[i];
        if (request.path == "/videoplayback") {
            QCOMPARE(request.query("itag"), QByteArray("140"));
            QCOMPARE(request.header("Cookie"), QByteArray("CONSENT=YES+1"));
            QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla/5.0 (recorded)"));
            ranges.append(request.header("Range"));
        } else {
            QCOMPARE(request.path, thumbnails);
        }
    }
    QCOMPARE(ranges, expected);

    QCOMPARE(FfmpegTools::audioPackets(end.file), FfmpegTools::audioPackets(dash));
    QCOMPARE(tagOf(end.file, "title"), QString("Song"));
    QCOMPARE(tagOf(end.file, "artist"), QString("Artist"));
    QCOMPARE(tagOf(end.file, "album"), QString("Album"));
    QCOMPARE(tagOf(end.file, "date"), QString("1987"));
    QCOMPARE(attachedPicture(end.file), cover.isEmpty() ? QString() : "mjpeg " + cover);
    QCOMPARE(gstreamerImage(end.file), cover.isEmpty() ? QString() : "image/jpeg " + cover);
}

void TestDownloadJob::hostileAnswers_data() {
    QTest::addColumn<QByteArray>("audio");     // how format 140 is served
    QTest::addColumn<QByteArray>("thumbnail"); // the only thumbnail
    QTest::addColumn<int>("limitMs");          // the picture's time limit
    QTest::addColumn<QByteArray>("header");    // added to format 140's headers
    QTest::addColumn<JobState>("state");
    QTest::addColumn<QString>("reason");

    const QByteArray jpeg = "/vi/abcdefghijk/default.jpg";
    const QString noCover = "The music file has no cover art: ";
    QTest::newRow("a picture of 2 GiB by its length")
        << QByteArray("ranged") << QByteArray("/vi/abcdefghijk/huge.jpg") << 60000 << QByteArray()
        << JobState::Done << noCover + "the picture is larger than 16 MB";
    QTest::newRow("a picture of 17 MB without a length")
        << QByteArray("ranged") << QByteArray("/vi/abcdefghijk/endless.jpg") << 60000
        << QByteArray() << JobState::Done << noCover + "the picture is larger than 16 MB";
    // The picture never ends: the limit is all that ends it, however long it is.
    QTest::newRow("a picture that stops coming")
        << QByteArray("ranged") << QByteArray("/vi/abcdefghijk/stalled.jpg") << 300 << QByteArray()
        << JobState::Done << noCover + "the picture took too long to arrive";
    QTest::newRow("audio without a length, whole")
        << QByteArray("whole") << jpeg << 60000 << QByteArray() << JobState::Done << QString();
    QTest::newRow("audio without a length, cut between fragments")
        << QByteArray("cut") << jpeg << 60000 << QByteArray() << JobState::ErrorDownloading
        << "The download was cut short";
    QTest::newRow("a line break in a header")
        << QByteArray("ranged") << jpeg << 60000
        << QByteArray(R"("X-Evil": "a\r\nX-Injected: 1", )") << JobState::Done
        << "Headers with control characters were not sent: X-Evil";
    QTest::newRow("a line break in a header's name")
        << QByteArray("ranged") << jpeg << 60000 << QByteArray(R"("X-Evil\r\nX-Injected": "1", )")
        << JobState::Done << "Headers with control characters were not sent: X-EvilX-Injected";
}

// Answers no honest server or extractor gives: the music file is made without what cannot
// be had, or the job fails, and the end says which; nothing stays behind but the music file,
// nothing is sent but whole headers.
void TestDownloadJob::hostileAnswers() {
    QFETCH(QByteArray, audio);
    QFETCH(QByteArray, thumbnail);
    QFETCH(int, limitMs);
    QFETCH(QByteArray, header);
    QFETCH(JobState, state);
    QFETCH(QString, reason);
    const QByteArray kept = recorded;
    recorded.replace("\"Cookie\": \"CONSENT=YES+1\"", header + "\"Cookie\": \"CONSENT=YES+1\"");
    audioServed = audio;
    const int before = int(server.requests().size());
    const Outcome end = runJob(thumbnail, limitMs);
    audioServed = "ranged";
    recorded = kept;
    QCOMPARE(end.state, state);
    QCOMPARE(end.reason, reason);
    for (qsizetype i = before; i < server.requests().size(); ++i) {
        const TestHttpRequest &request = server.requests()[i];
        QCOMPARE(request.header("X-Injected"), QByteArray());
        QVERIFY(request.header("X-Evil").isEmpty());
    }
    if (state != JobState::Done) {
        QCOMPARE(end.left, QStringList());
        return;
    }
    QCOMPARE(end.left, QStringList{QFileInfo(end.file).fileName()});
    QCOMPARE(FfmpegTools::audioPackets(end.file), FfmpegTools::audioPackets(dash));
    QCOMPARE(attachedPicture(end.file),
             thumbnail.endsWith("default.jpg") ? QString("mjpeg 32x24") : QString());
}

QTEST_GUILESS_MAIN(TestDownloadJob)
#include "tst_downloadjob.moc"
