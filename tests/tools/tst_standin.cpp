// The stand-in video service, started as the README says, serving the real window.

#include "DownloadTabDriver.h"
#include "FfmpegTools.h"
#include "OffscreenMain.h"
#include "SanitizerLog.h"
#include "WorkingFolder.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

class StandinTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void printsAddressAndLinks();
    void jobThroughTheWindow_data();
    void jobThroughTheWindow();
    void streamWantsTheSignature_data();
    void streamWantsTheSignature();
    void titlesEncodedAsTheServiceDoes();

private:
    QTemporaryDir videos;
    QString sourceMp4;
    SanitizerLog sanitizerLog;
    QProcess standin;
    QString address;
    QStringList links;
};

// Runs once before all tests and builds the folder the service serves: a 3-second tone over a red
// picture, two copies of it under Cyrillic and Japanese names, a silent video and a text page. It
// then starts the service and reads its address and links.
void StandinTest::initTestCase() {
    // An empty string means the FFmpeg tools are present; any other text is the reason for
    // skipping the whole test case.
    const QString missing = FfmpegTools::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    sourceMp4 = videos.filePath("Band - Song.mp4");
    const QString made =
        FfmpegTools::make({"-f", "lavfi", "-i", "sine=frequency=330:duration=3", "-f", "lavfi",
                           "-i", "color=c=red:size=64x64:duration=3:rate=10", "-c:v", "mpeg4",
                           "-c:a", "aac", "-shortest", sourceMp4});
    // make reports success with an empty string, so its text is the failure message.
    QVERIFY2(made.isEmpty(), qPrintable(made));
    // The copies carry the same audio as sourceMp4, so every music row can compare its packet
    // count with that one file.
    for (const char *name : {"Группа - Песня.mp4", "バンド - 夜に駆ける.mp4"})
        QVERIFY(QFile::copy(sourceMp4, videos.filePath(name)));
    // No sound to make music of.
    const QString mute =
        FfmpegTools::make({"-f", "lavfi", "-i", "color=c=red:size=64x64:duration=2:rate=10", "-c:v",
                           "mpeg4", "-an", videos.filePath("Mute.mp4")});
    QVERIFY2(mute.isEmpty(), qPrintable(mute));
    // The service sends this HTML page instead of a video, which the "no longer delivered" row
    // expects to fail at downloading.
    QFile gone(videos.filePath("Gone.html"));
    QVERIFY(gone.open(QIODevice::WriteOnly));
    gone.write("<!DOCTYPE html><html><body>This video is unavailable</body></html>");
    gone.close();

    // The child process gets the sanitizer environment, so any report it writes is picked up by
    // cleanup and fails the test that was running.
    standin.setProcessEnvironment(sanitizerLog.environment());
    standin.start(CLIPWREN_STANDIN, {"0", videos.path()});
    QVERIFY(standin.waitForStarted());
    // The first line read becomes the address and every later line a link. Reading stops at five
    // links, one per served file, or after 30 seconds with no output; if it stops early,
    // printsAddressAndLinks fails.
    while (links.size() < 5 && standin.waitForReadyRead(30000)) {
        while (standin.canReadLine()) {
            const QString line = QString::fromUtf8(standin.readLine()).trimmed();
            if (address.isEmpty())
                address = line;
            else
                links << line;
        }
    }
    // Only the loopback prefix is checked, because the port is whatever the service printed.
    QVERIFY2(address.startsWith("http://127.0.0.1:"), qPrintable(address));
}

void StandinTest::cleanupTestCase() {
    // The service is stopped before cleanup runs, so no report can appear after the last check.
    standin.kill();
    standin.waitForFinished();
    cleanup();
}

// The service keeps running across the tests: a report it writes fails the test that made it.
void StandinTest::cleanup() {
    const QString reports = sanitizerLog.takeReports();
    QVERIFY2(reports.isEmpty(), qPrintable(reports));
}

void StandinTest::printsAddressAndLinks() {
    // The links follow the file names in sorted order, and each drops its extension, as Gone.html
    // shows.
    QCOMPARE(links, QStringList({"https://www.youtube.com/watch?v=Band - Song",
                                 "https://www.youtube.com/watch?v=Gone",
                                 "https://www.youtube.com/watch?v=Mute",
                                 "https://www.youtube.com/watch?v=Группа - Песня",
                                 "https://www.youtube.com/watch?v=バンド - 夜に駆ける"}));
}

void StandinTest::jobThroughTheWindow_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("reason");
    // Besides config.dat, these are the only files that may remain, and they are compared in name
    // order.
    QTest::addColumn<QStringList>("files"); // left in the working folder
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("song");

    // This data function runs after initTestCase, so links is filled; value() would give an empty
    // link if it were not.
    QTest::newRow("music") << links.value(0) << false << "Done - Band - Song"
                           << "" << QStringList({"Band - Song.m4a"}) << "Band"
                           << "Song";
    QTest::newRow("cyrillic music")
        << "https://youtu.be/Группа - Песня" << false << "Done - Группа - Песня"
        << "" << QStringList({"Группа - Песня.m4a"}) << "Группа"
        << "Песня";
    QTest::newRow("japanese music") << "https://www.youtube.com/watch?v=バンド - 夜に駆ける"
                                    << false << "Done - バンド - 夜に駆ける"
                                    << "" << QStringList({"バンド - 夜に駆ける.m4a"}) << "バンド"
                                    << "夜に駆ける";
    // The extra "?si=x" query must not end up in the title. A video job keeps the MP4 without
    // tags, so artist and song stay empty.
    QTest::newRow("short link, video")
        << "https://youtu.be/Band - Song?si=x" << true << "Done - Band - Song"
        << "" << QStringList({"Band - Song.mp4"}) << ""
        << "";
    QTest::newRow("no such video")
        << "https://www.youtube.com/watch?v=Nothing" << false << "No links found - Nothing"
        << "This video is unavailable." << QStringList() << ""
        << "";
    QTest::newRow("no longer delivered")
        << "https://www.youtube.com/watch?v=Gone" << false << "Error downloading - Gone"
        << "The service sent a text page, not the video" << QStringList() << ""
        << "";
    // The conversion fails, so the downloaded MP4 is left behind.
    QTest::newRow("nothing to convert")
        << "https://www.youtube.com/watch?v=Mute" << false << "Error converting - Mute"
        << "No AAC audio in this MP4 file !" << QStringList({"Mute.mp4"}) << ""
        << "";
}

void StandinTest::jobThroughTheWindow() {
    QFETCH(QString, link);
    QFETCH(bool, video);
    QFETCH(QString, state);
    QFETCH(QString, reason);
    QFETCH(QStringList, files);
    QFETCH(QString, artist);
    QFETCH(QString, song);
    WorkingFolder folder;
    WorkingFolder::addPictures();
    // The window sends its info requests to the service through this variable.
    qputenv("CLIPWREN_INFO_ENDPOINT", address.toUtf8());
    Tolvik window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DownloadTabDriver tab(window);
    if (video)
        tab.widget<QRadioButton>("rbVideo")->click();

    tab.request(link);
    DownloadInfoBox *entry = tab.newest();
    QVERIFY(entry);
    // A job through the real service can take up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(entry->isFinished(), 30000);
    QCOMPARE(tab.stateText(entry), state);
    QCOMPARE(entry->findChild<QLabel *>("statuslabel")->text(), reason);
    QStringList left = QDir::current().entryList(QDir::Files, QDir::Name);
    // config.dat is not a job output, so it is dropped before comparing.
    left.removeAll("config.dat");
    QCOMPARE(left, files);
    for (const QString &file : files) {
        if (file.endsWith(".m4a")) {
            const QJsonObject probe = FfmpegTools::probe(file);
            const QJsonObject tags = probe.value("format").toObject().value("tags").toObject();
            QCOMPARE(tags.value("artist").toString(), artist);
            QCOMPARE(tags.value("title").toString(), song);
            // The same packet count as the source shows that the audio came through whole, not cut
            // short.
            QCOMPARE(FfmpegTools::audioPackets(file), FfmpegTools::audioPackets(sourceMp4));
        } else if (!state.startsWith("Error")) {
            QCOMPARE(FfmpegTools::audioPackets(file), FfmpegTools::audioPackets(sourceMp4));
        }
    }
    qunsetenv("CLIPWREN_INFO_ENDPOINT");
}

void StandinTest::streamWantsTheSignature_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    // Only a request with the signature gets a 302 redirect; without it the answer is 403.
    QTest::newRow("signed") << "id=Band%20-%20Song&itag=22&signature=standin" << 302;
    QTest::newRow("unsigned") << "id=Band%20-%20Song&itag=22" << 403;
    QTest::newRow("unknown video") << "id=Other&itag=22&signature=standin" << 404;
    // An id that climbs out of the served folder is answered like an unknown video.
    QTest::newRow("outside the folder") << "id=..%2FBand%20-%20Song&signature=standin" << 404;
}

void StandinTest::streamWantsTheSignature() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QNetworkAccessManager manager;
    // With manual redirects, the 302 stays visible instead of being followed to its target.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(address + "/videoplayback?" + query))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(30000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
}

void StandinTest::titlesEncodedAsTheServiceDoes() {
    QNetworkAccessManager manager;
    QUrl url(address + "/get_video_info");
    // The id goes out as percent-escaped UTF-8 bytes, as a browser would send it.
    url.setQuery("video_id=" + QUrl::toPercentEncoding("Группа - Песня"));
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(30000));
    const QByteArray page = reply->readAll();
    // The page must carry the title in escaped form, not as raw characters.
    QVERIFY2(page.contains("&title=%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0+-+%D0%9F"),
             page.constData());
    // Nothing but ASCII: every other character travels as its UTF-8 bytes, escaped.
    for (const char c : page)
        QVERIFY(quint8(c) < 0x80);
}

// The macro supplies main and runs the tests with an offscreen window.
CLIPWREN_OFFSCREEN_MAIN(StandinTest)
#include "tst_standin.moc"
