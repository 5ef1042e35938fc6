// The stand-in video service, started as the README says, serving the real window.

#include "DownloadTabDriver.h"
#include "FfmpegTools.h"
#include "OffscreenMain.h"
#include "SanitizerLog.h"
#include "WorkingFolder.h"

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

private:
    QTemporaryDir videos;
    QString sourceMp4;
    SanitizerLog sanitizerLog;
    QProcess standin;
    QString address;
    QStringList links;
};

void StandinTest::initTestCase() {
    const QString missing = FfmpegTools::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    sourceMp4 = videos.filePath("Band - Song.mp4");
    const QString made =
        FfmpegTools::make({"-f", "lavfi", "-i", "sine=frequency=330:duration=3", "-f", "lavfi",
                           "-i", "color=c=red:size=64x64:duration=3:rate=10", "-c:v", "mpeg4",
                           "-c:a", "aac", "-shortest", sourceMp4});
    QVERIFY2(made.isEmpty(), qPrintable(made));

    standin.setProcessEnvironment(sanitizerLog.environment());
    standin.start(CLIPWREN_STANDIN, {"0", videos.path()});
    QVERIFY(standin.waitForStarted());
    while (links.isEmpty() && standin.waitForReadyRead(30000)) {
        while (standin.canReadLine()) {
            const QString line = QString::fromUtf8(standin.readLine()).trimmed();
            if (address.isEmpty())
                address = line;
            else
                links << line;
        }
    }
    QVERIFY2(address.startsWith("http://127.0.0.1:"), qPrintable(address));
}

void StandinTest::cleanupTestCase() {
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
    QCOMPARE(links, QStringList({"https://www.youtube.com/watch?v=Band - Song"}));
}

void StandinTest::jobThroughTheWindow_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("state");
    QTest::newRow("music") << links.value(0) << "Done - Band - Song";
    QTest::newRow("no such video") << "https://www.youtube.com/watch?v=Nothing"
                                   << "No links found";
}

void StandinTest::jobThroughTheWindow() {
    QFETCH(QString, link);
    QFETCH(QString, state);
    WorkingFolder folder;
    WorkingFolder::addPictures();
    qputenv("CLIPWREN_INFO_ENDPOINT", address.toUtf8());
    Tolvik window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DownloadTabDriver tab(window);

    tab.request(link);
    DownloadInfoBox *entry = tab.newest();
    QVERIFY(entry);
    QTRY_COMPARE_WITH_TIMEOUT(entry->state, 3, 30000);
    QCOMPARE(tab.stateText(entry), state);
    if (state.startsWith("Done")) {
        const QJsonObject probe = FfmpegTools::probe("Band - Song.m4a");
        const QJsonObject tags = probe.value("format").toObject().value("tags").toObject();
        QCOMPARE(tags.value("artist").toString(), QString("Band"));
        QCOMPARE(tags.value("title").toString(), QString("Song"));
        QCOMPARE(FfmpegTools::audioPackets("Band - Song.m4a"),
                 FfmpegTools::audioPackets(sourceMp4));
        QVERIFY(!QFile::exists("Band - Song.mp4"));
    }
    QVERIFY(!QFile::exists("data.txt"));
    qunsetenv("CLIPWREN_INFO_ENDPOINT");
}

void StandinTest::streamWantsTheSignature_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::newRow("signed") << "id=Band%20-%20Song&itag=22&signature=standin" << 302;
    QTest::newRow("unsigned") << "id=Band%20-%20Song&itag=22" << 403;
    QTest::newRow("unknown video") << "id=Other&itag=22&signature=standin" << 404;
    QTest::newRow("outside the folder") << "id=..%2FBand%20-%20Song&signature=standin" << 404;
}

void StandinTest::streamWantsTheSignature() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(address + "/videoplayback?" + query))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(30000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
}

CLIPWREN_OFFSCREEN_MAIN(StandinTest)
#include "tst_standin.moc"
