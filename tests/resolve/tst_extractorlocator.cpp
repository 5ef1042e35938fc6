/*
 * Checks ExtractorLocator's static functions by pointing PATH and HOME at temporary folders that
 * hold small executable shell scripts, then comparing what program(), installed(), resolverFor(),
 * accepts() and copies() return. The program and routing cases set every variable through
 * setEnvironment, and newestCopy sets them by hand. cleanup restores PATH and HOME, clears the
 * user's choice and unsets both CLIPWREN variables, so no case sees another's settings. The
 * newestCopy rows build fresh folders that mimic a copy on PATH, a pipx environment and a pip user
 * install, each script printing a version, to show which copy program() prefers.
 */
#include "ExtractorLocator.h"

#include <QtTest>

// The locator reads PATH, HOME and two variables; each case sets them all.
class TestExtractorLocator : public QObject {
    Q_OBJECT

private slots:
    // Writes the two scripts into withExtractor once; only the program and routing cases put that
    // folder on PATH.
    void initTestCase();
    void cleanup();
    void program_data();
    void program();
    void routing_data();
    void routing();
    void newestCopy_data();
    void newestCopy();

private:
    // onPath makes withExtractor or empty the only PATH entry; named equal to the unset marker
    // removes CLIPWREN_EXTRACTOR, while any other value, even an empty one, is set as it is;
    // endpoint sets CLIPWREN_INFO_ENDPOINT to a local address or removes it.
    void setEnvironment(bool onPath, const QByteArray &named, bool endpoint);

    // Holds the yt-dlp and other-extractor scripts that initTestCase writes.
    QTemporaryDir withExtractor;
    // Never written to, so PATH or HOME can point at a folder where nothing is found.
    QTemporaryDir empty;
    // Read when the object is built, before any case changes the environment, so cleanup can put
    // the values back.
    QByteArray savedPath = qgetenv("PATH");
    QByteArray savedHome = qgetenv("HOME");
};

namespace {
// A marker that no row uses as a program name, so setEnvironment can tell "remove the variable"
// apart from an empty value.
const QByteArray unset = "<unset>";
const QString serviceLink = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
const QString otherSite = QStringLiteral("https://video.example.org/clips/42");

// Writes a script that exits 0 and adds owner execute permission; a failing QVERIFY returns from
// this helper only, but the failure is still recorded for the test that called it.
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
    qputenv("HOME", savedHome);
    // Passes the same empty choice that the newestCopy rows use for "nothing chosen".
    ExtractorLocator::choose(QString());
    qunsetenv("CLIPWREN_EXTRACTOR");
    qunsetenv("CLIPWREN_INFO_ENDPOINT");
}

void TestExtractorLocator::setEnvironment(bool onPath, const QByteArray &named, bool endpoint) {
    qputenv("PATH", (onPath ? withExtractor : empty).path().toLocal8Bit());
    // No copy in the user's own folders.
    qputenv("HOME", empty.path().toLocal8Bit());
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
    // PATH holds nothing here, and the absolute name comes back as it is, although no file exists
    // there.
    QTest::newRow("variable wins over PATH")
        << false << QByteArray("/opt/x/extract") << "/opt/x/extract";
    // A name the user gave is kept even when missing: running it says so.
    QTest::newRow("variable names a missing program")
        << true << QByteArray("no-such-extractor") << "no-such-extractor";
    // yt-dlp is on PATH, yet a variable set to an empty value gives an empty program() and
    // installed() false.
    QTest::newRow("empty variable turns it off") << true << QByteArray("") << "";
}

void TestExtractorLocator::program() {
    QFETCH(bool, onPath);
    QFETCH(QByteArray, named);
    QFETCH(QString, expected);
    setEnvironment(onPath, named, false);

    // A bare name that exists in withExtractor becomes its full path, as a PATH lookup would give:
    // "yt-dlp" turns into withExtractor/yt-dlp. "no-such-extractor" exists nowhere, so it is
    // compared bare.
    QString wanted = expected;
    if (!expected.isEmpty() && QFileInfo::exists(withExtractor.filePath(expected)))
        wanted = withExtractor.filePath(expected);
    QCOMPARE(ExtractorLocator::program(), wanted);
    // installed() must follow whether any name results, so a named but missing program still
    // counts as installed.
    QCOMPARE(ExtractorLocator::installed(), !expected.isEmpty());
}

// installed puts the scripts on PATH and endpoint sets CLIPWREN_INFO_ENDPOINT. With the endpoint
// set, or with no extractor, the service link leaves the extractor yet is still accepted; another
// site's link is accepted only when an extractor is installed. An ftp link and plain words are
// refused, although resolverFor still answers Extractor for them.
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

    // Only equality with Extractor is tested, so any other resolver value counts as false.
    QCOMPARE(ExtractorLocator::resolverFor(link) == ExtractorLocator::Resolver::Extractor,
             toExtractor);
    QCOMPARE(ExtractorLocator::accepts(link), accepted);
}

// Copies of yt-dlp on PATH and in the user's pipx and pip folders, each answering --version.
void TestExtractorLocator::newestCopy_data() {
    QTest::addColumn<QStringList>("versions"); // on PATH, pipx, pip; empty: no copy there
    QTest::addColumn<QString>("chosen");       // chosen by the user
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("used"); // "path", "pipx", "pip" or the chosen one

    // The pip slot is empty, so copies() finds two copies and the pipx one, with the higher
    // version, is used.
    QTest::newRow("pipx newer than Debian's")
        << QStringList{"2023.03.04", "2026.11.03", ""} << "" << 2 << "pipx";
    QTest::newRow("pip newest of three")
        << QStringList{"2023.03.04", "2025.01.15", "2026.12.01"} << "" << 3 << "pip";
    // The pipx copy answers the PATH copy's version with one more dot-separated part after it, and
    // it counts as newer.
    QTest::newRow("nightly after its release")
        << QStringList{"2026.11.03", "2026.11.03.101500", ""} << "" << 2 << "pipx";
    // The pip script exits 1 without output: it is still counted among the copies, but it is never
    // used.
    QTest::newRow("a copy that tells no version loses")
        << QStringList{"2023.03.04", "", "broken"} << "" << 2 << "path";
    QTest::newRow("one copy") << QStringList{"", "2026.11.03", ""} << "" << 1 << "pipx";
    // pipx links its programs into ~/.local/bin: one copy under two names.
    QTest::newRow("pipx's link counts once")
        << QStringList{"", "2026.11.03", "link"} << "" << 1 << "pipx";
    // The choice wins over a newer copy and comes back as it is, although it is not one of the
    // copies; copies() still counts two.
    QTest::newRow("the chosen one, though older") << QStringList{"2023.03.04", "2026.11.03", ""}
                                                  << "/usr/bin/yt-dlp" << 2 << "/usr/bin/yt-dlp";
}

// Every row gets its own home and PATH folders. places and names follow the order of the versions
// column, and byName holds only the slots given a real script, never the "link" slot.
void TestExtractorLocator::newestCopy() {
    QFETCH(QStringList, versions);
    QFETCH(QString, chosen);
    QFETCH(int, copies);
    QFETCH(QString, used);
    QTemporaryDir home;
    QTemporaryDir path;
    const QString places[] = {path.filePath("yt-dlp"),
                              home.filePath(".local/pipx/venvs/yt-dlp/bin/yt-dlp"),
                              home.filePath(".local/bin/yt-dlp")};
    const QString names[] = {"path", "pipx", "pip"};
    QMap<QString, QString> byName;
    for (int i = 0; i < 3; ++i) {
        if (versions[i].isEmpty())
            continue;
        // The pipx and pip places lie several folders deep under home, so their parents are
        // created first.
        QVERIFY(QDir().mkpath(QFileInfo(places[i]).absolutePath()));
        if (versions[i] == "link") {
            // Makes the pip place a symbolic link to the pipx script; the loop has already written
            // index 1 before it reaches index 2.
            QVERIFY(QFile::link(places[1], places[i]));
            continue;
        }
        QFile file(places[i]);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "broken" exits 1 and prints nothing; every other script prints its version string and
        // exits 0.
        file.write(versions[i] == "broken" ? "#!/bin/sh\nexit 1\n"
                                           : "#!/bin/sh\necho " + versions[i].toUtf8() + "\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
        byName.insert(names[i], places[i]);
    }
    qputenv("PATH", path.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    // Cleared before choose() so that the choice and the newest copy decide program(); it is set
    // further down only to show that it overrides them.
    qunsetenv("CLIPWREN_EXTRACTOR");
    ExtractorLocator::choose(chosen);

    QCOMPARE(ExtractorLocator::copies().size(), copies);
    // A slot name maps to the path of its script, and any other value, the chosen path, falls back
    // to itself.
    QCOMPARE(ExtractorLocator::program(), byName.value(used, used));
    // The variable still wins over both.
    qputenv("CLIPWREN_EXTRACTOR", "/opt/x/extract");
    QCOMPARE(ExtractorLocator::program(), QString("/opt/x/extract"));
}

QTEST_GUILESS_MAIN(TestExtractorLocator)
#include "tst_extractorlocator.moc"
