/*
 * Runs the installed extractor end to end through ExtractorRun against TestHttpServer, then feeds
 * the ExtractorInfo it yields to FormatChoice::choose. initTestCase requires a valid temporary
 * folder, a listening server, an empty FfmpegTools::missing() answer and an extractor found by
 * RecordedExtractor::find, and every case shares these. The first case serves a generated clip
 * inside a plain HTML page. The second has RecordedExtractor write recorded information and a
 * wrapper that CLIPWREN_EXTRACTOR names, which cleanup unsets afterwards.
 */
#include "ExtractorLocator.h"
#include "ExtractorRun.h"
#include "FfmpegTools.h"
#include "FormatChoice.h"
#include "RecordedExtractor.h"
#include "TestHttpServer.h"

#include <QtTest>

// The real extractor (Debian's yt-dlp) against a server on 127.0.0.1: nothing leaves the
// machine.
class TestExtractorResolve : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { qunsetenv("CLIPWREN_EXTRACTOR"); }
    void genericReaderFindsTheVideoOfAnotherSite();
    void recordedServiceInformation();

private:
    // Starts one run and waits up to 60 seconds for finished; on timeout it returns a default
    // ExtractorResult, so the caller's status comparison fails instead of the test hanging.
    ExtractorResult resolve(const QString &program, const QString &link);

    QTemporaryDir dir;
    TestHttpServer server;
    QString extractor;
};

namespace {
// True only for an exact name and value pair, so header names are compared with their case as
// given.
bool hasHeader(const HttpHeaders &headers, const QByteArray &name, const QByteArray &value) {
    return headers.contains(std::pair<QByteArray, QByteArray>(name, value));
}
} // namespace

void TestExtractorResolve::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(server.isListening());
    // A non-empty answer is shown as the failure message.
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The temporary folder is passed in, and an empty path means no extractor was found.
    extractor = RecordedExtractor::find(dir.path());
    QVERIFY2(!extractor.isEmpty(), "yt-dlp is not installed (tools/install-deps.sh installs it)");
}

ExtractorResult TestExtractorResolve::resolve(const QString &program, const QString &link) {
    ExtractorRun run(program, link);
    QSignalSpy spy(&run, &ExtractorRun::finished);
    run.start();
    if (!spy.wait(60000))
        return ExtractorResult();
    return spy.first().first().value<ExtractorResult>();
}

// A page with an HTML5 <video> on a site the extractor has no reader of its own for.
void TestExtractorResolve::genericReaderFindsTheVideoOfAnotherSite() {
    const QString clip = dir.filePath("clip.mp4");
    // make() returns an error text that is empty on success; the clip lasts one second, 160x120 at
    // 10 frames, H.264 video with AAC sine audio, and -shortest stops at the shorter stream.
    const QString made =
        FfmpegTools::make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi", "-i",
                           "sine", "-t", "1", "-c:v", "libx264", "-c:a", "aac", "-shortest", clip});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    server.serveFile("/another-site/clips/clip.mp4", clip, "video/mp4");
    TestHttpResponse page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    // The video's src is relative, so the extractor must resolve it against the page's folder to
    // reach the path that serveFile serves.
    page.body = "<!DOCTYPE html><html><head><title>A clip on another site</title></head>"
                "<body><h1>Clip</h1><video controls src=\"clip.mp4\"></video></body></html>";
    server.route("/another-site/clips/page.html", page);
    const QString pageUrl = server.url("/another-site/clips/page.html").toString();

    const ExtractorResult result = resolve(extractor, pageUrl);
    QCOMPARE(result.status, ExtractorResult::Status::Resolved);
    QVERIFY2(result.reason.isEmpty(), qPrintable(result.reason));
    QVERIFY(result.info.title.startsWith("A clip on another site"));

    // The page offers a single file with both audio and video, so both purposes must pick it, not
    // audio-only, with the page as Referer.
    for (const auto purpose : {FormatChoice::Purpose::Video, FormatChoice::Purpose::Music}) {
        const FormatChoice::Chosen chosen = FormatChoice::choose(result.info.formats, purpose);
        QVERIFY2(chosen.found, qPrintable(chosen.reason));
        QCOMPARE(chosen.url, server.url("/another-site/clips/clip.mp4"));
        QCOMPARE(chosen.ext, "mp4");
        QVERIFY(!chosen.audioOnly);
        QVERIFY(hasHeader(chosen.headers, "Referer", pageUrl.toUtf8()));
    }
}

// The service's information as recorded, handed to the real extractor by a wrapper that
// CLIPWREN_EXTRACTOR names; its stream addresses point at the local server.
void TestExtractorResolve::recordedServiceInformation() {
    // The server's base address goes in, so the recorded stream and thumbnail addresses point at
    // the local server.
    const QByteArray info = RecordedExtractor::serviceInfo(server.url("").toString().toUtf8());
    QVERIFY(!info.isEmpty());
    // program() returning the wrapper shows that use() set CLIPWREN_EXTRACTOR.
    const QString wrapper = RecordedExtractor::use(extractor, dir.path(), info);
    QVERIFY(!wrapper.isEmpty());
    QCOMPARE(ExtractorLocator::program(), wrapper);

    const int requestsBefore = server.requests().size();
    const ExtractorResult result =
        resolve(ExtractorLocator::program(), "https://www.youtube.com/watch?v=abcdefghijk");
    QCOMPARE(result.status, ExtractorResult::Status::Resolved);
    QCOMPARE(server.requests().size(), requestsBefore); // it only reads the information

    const ExtractorInfo &video = result.info;
    QCOMPARE(video.title, "Artist - Song (Official Video)");
    // The artist and song come from the title's "Artist - Song" parts; the year is text in tags()
    // and a number in releaseYear.
    QCOMPARE(video.tags().artist, "Artist");
    QCOMPARE(video.tags().title, "Song");
    QCOMPARE(video.tags().album, "Album");
    QCOMPARE(video.tags().year, "1987");
    QCOMPARE(video.album, "Album");
    QCOMPARE(video.releaseYear, 1987);
    QCOMPARE(video.webpageUrl, QUrl("https://www.youtube.com/watch?v=abcdefghijk"));
    QCOMPARE(video.thumbnails.value(0), server.url("/vi/abcdefghijk/maxresdefault.webp"));
    QCOMPARE(video.thumbnails.size(), 3);

    // The music pick is the audio-only m4a format, and it carries the recorded chunk size
    // (10485760, which is 10 MiB), the file size and the headers.
    const FormatChoice::Chosen music =
        FormatChoice::choose(video.formats, FormatChoice::Purpose::Music);
    QCOMPARE(music.formatId, "140");
    QCOMPARE(music.url, server.url("/videoplayback?itag=140&sig=s2"));
    QCOMPARE(music.ext, "m4a");
    QVERIFY(music.audioOnly);
    QCOMPARE(music.chunkSize, 10485760);
    QCOMPARE(music.fileSize, 3456789);
    QVERIFY(hasHeader(music.headers, "User-Agent", "Mozilla/5.0 (recorded)"));
    QVERIFY(hasHeader(music.headers, "Referer", "https://www.youtube.com/"));
    QVERIFY(hasHeader(music.headers, "Cookie", "CONSENT=YES+1"));

    const FormatChoice::Chosen clip =
        FormatChoice::choose(video.formats, FormatChoice::Purpose::Video);
    QCOMPARE(clip.formatId, "18");
    QCOMPARE(clip.url, server.url("/videoplayback?itag=18&sig=s4"));
    QVERIFY(!clip.audioOnly);
    // Unlike the music pick, the combined video format reports a chunk size of 0.
    QCOMPARE(clip.chunkSize, 0);
}

QTEST_GUILESS_MAIN(TestExtractorResolve)
#include "tst_extractorresolve.moc"
