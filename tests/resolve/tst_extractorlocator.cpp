#include "ExtractorLocator.h"

#include <QtTest>

// The locator reads PATH and two variables; each case sets all three.
class TestExtractorLocator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void program_data();
    void program();
    void routing_data();
    void routing();

private:
    void setEnvironment(bool onPath, const QByteArray &named, bool endpoint);

    QTemporaryDir withExtractor;
    QTemporaryDir empty;
    QByteArray savedPath = qgetenv("PATH");
};

namespace {
const QByteArray unset = "<unset>";
const QString serviceLink = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
const QString otherSite = QStringLiteral("https://video.example.org/clips/42");

void makeExecutable(const QString &path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}
} // namespace

void TestExtractorLocator::initTestCase() {
    makeExecutable(withExtractor.filePath("yt-dlp"));
    makeExecutable(withExtractor.filePath("other-extractor"));
}

void TestExtractorLocator::cleanup() {
    qputenv("PATH", savedPath);
    qunsetenv("CLIPWREN_EXTRACTOR");
    qunsetenv("CLIPWREN_INFO_ENDPOINT");
}

void TestExtractorLocator::setEnvironment(bool onPath, const QByteArray &named, bool endpoint) {
    qputenv("PATH", (onPath ? withExtractor : empty).path().toLocal8Bit());
    if (named == unset)
        qunsetenv("CLIPWREN_EXTRACTOR");
    else
        qputenv("CLIPWREN_EXTRACTOR", named);
    if (endpoint)
        qputenv("CLIPWREN_INFO_ENDPOINT", "http://127.0.0.1:8765");
    else
        qunsetenv("CLIPWREN_INFO_ENDPOINT");
}

void TestExtractorLocator::program_data() {
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QString>("expected"); // relative to the folder on PATH; "" for none

    QTest::newRow("yt-dlp on PATH") << true << unset << "yt-dlp";
    QTest::newRow("nothing installed") << false << unset << "";
    QTest::newRow("variable names one on PATH")
        << true << QByteArray("other-extractor") << "other-extractor";
    QTest::newRow("variable wins over PATH")
        << false << QByteArray("/opt/x/extract") << "/opt/x/extract";
    // A name the user gave is kept even when missing: running it says so.
    QTest::newRow("variable names a missing program")
        << true << QByteArray("no-such-extractor") << "no-such-extractor";
    QTest::newRow("empty variable turns it off") << true << QByteArray("") << "";
}

void TestExtractorLocator::program() {
    QFETCH(bool, onPath);
    QFETCH(QByteArray, named);
    QFETCH(QString, expected);
    setEnvironment(onPath, named, false);

    QString wanted = expected;
    if (!expected.isEmpty() && QFileInfo::exists(withExtractor.filePath(expected)))
        wanted = withExtractor.filePath(expected);
    QCOMPARE(ExtractorLocator::program(), wanted);
    QCOMPARE(ExtractorLocator::installed(), !expected.isEmpty());
}

void TestExtractorLocator::routing_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("endpoint");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("toExtractor");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("service link, extractor") << true << false << serviceLink << true << true;
    QTest::newRow("other site, extractor") << true << false << otherSite << true << true;
    QTest::newRow("service link, stand-in") << true << true << serviceLink << false << true;
    QTest::newRow("other site, stand-in") << true << true << otherSite << true << true;
    QTest::newRow("service link, no extractor") << false << false << serviceLink << false << true;
    QTest::newRow("other site, no extractor") << false << false << otherSite << false << false;
    QTest::newRow("short link without scheme, extractor")
        << true << false << "youtu.be/dQw4w9WgXcQ" << true << true;
    QTest::newRow("not a web link, extractor")
        << true << false << "ftp://example.org/a.mp4" << true << false;
    QTest::newRow("plain words, extractor") << true << false << "just some words" << true << false;
}

void TestExtractorLocator::routing() {
    QFETCH(bool, installed);
    QFETCH(bool, endpoint);
    QFETCH(QString, link);
    QFETCH(bool, toExtractor);
    QFETCH(bool, accepted);
    setEnvironment(installed, unset, endpoint);

    QCOMPARE(ExtractorLocator::resolverFor(link) == ExtractorLocator::Resolver::Extractor,
             toExtractor);
    QCOMPARE(ExtractorLocator::accepts(link), accepted);
}

QTEST_GUILESS_MAIN(TestExtractorLocator)
#include "tst_extractorlocator.moc"
