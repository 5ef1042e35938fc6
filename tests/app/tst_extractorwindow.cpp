// The window with the extractor as it is in the real world: a wrapper named by
// CLIPWREN_EXTRACTOR logs its arguments, tells a version and answers with the extractor's
// real error lines, or hands the lookup to the real yt-dlp on recorded information.

#include "DownloadTabDriver.h"
#include "ExtractorVersion.h"
#include "FfmpegTools.h"
#include "OffscreenMain.h"
#include "PreferencesDialog.h"
#include "RecordedExtractor.h"
#include "Settings.h"
#include "TestHttpServer.h"
#include "WorkingFolder.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QGuiApplication>
#include <QProgressBar>
#include <QTabWidget>

#include <memory>

namespace {

// Upper bound, in milliseconds, for a lookup or a whole download to finish.
const int waitMs = 60000;
const QString link = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

// Gives an empty array when the file is missing or unreadable, so callers read "nothing yet"
// without a separate check.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Audio alone, as the service's DASH audio: a fragmented MP4 with one AAC track.
bool makeAudio(const QString &path) {
    // FfmpegTools::make reports errors as text, so an empty string means the file was made.
    return FfmpegTools::make({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac",
                              "-movflags", "frag_keyframe+empty_moov+default_base_moof", path})
        .isEmpty();
}

// Line breaks become spaces, so a reason the label shows on several lines compares as one line.
QString reasonOf(const DownloadInfoBox *entry) {
    return entry->findChild<QLabel *>("statuslabel")->text().replace('\n', ' ');
}

// Everything Qt reports while a test runs, to show that no secret reaches a log.
QStringList messages;
// A message handler is a plain function pointer and cannot capture, so it appends to the
// file-level list.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message) {
    messages << message;
}

} // namespace

// A wrapper in its own folder: "--version" gets the folder's version file; a lookup is logged
// and answered with the folder's error lines, by hanging, or by the program it hands on to.
class ExtractorWrapper {
public:
    // The default "false" makes every lookup that reaches the end of the script fail with no
    // output.
    explicit ExtractorWrapper(const QString &handOnTo = QStringLiteral("false")) {
        QVERIFY(dir.isValid());
        const QByteArray folder = dir.path().toUtf8();
        // The script is written in full with the folder's path inside single quotes; each run then
        // reads the version, errors and hang files in that folder, so a test steers the wrapper by
        // writing those files.
        QVERIFY(writeFile(
            path(),
            "#!/bin/sh\n"
            "dir='" +
                folder +
                "'\n"
                "if [ \"$1\" = --version ]; then cat \"$dir/version\"; exit; fi\n"
                ": > \"$dir/arguments\"\n"
                "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$dir/arguments\"; done\n"
                "if [ -f \"$dir/hang\" ]; then sleep 300 & echo $! > \"$dir/child\"; wait; fi\n"
                "if [ -f \"$dir/errors\" ]; then cat \"$dir/errors\" >&2; exit 1; fi\n"
                "exec '" +
                handOnTo.toUtf8() + "' \"$@\"\n"));
        // Only the owner may read, write and run the script.
        QVERIFY(
            QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A recent default version, so that only oldVersionNamed's rows see an old extractor.
        setVersion("2026.12.01");
        // The window built after this picks the wrapper up through this variable; the destructor
        // removes it so later tests do not inherit it.
        qputenv("CLIPWREN_EXTRACTOR", path().toUtf8());
    }
    ~ExtractorWrapper() { qunsetenv("CLIPWREN_EXTRACTOR"); }

    QString path() const { return dir.filePath("yt-dlp"); }
    void setVersion(const QByteArray &version) {
        // Read back by the script each time it is run with "--version", so a change applies to the
        // next run.
        writeFile(dir.filePath("version"), version + "\n");
    }
    // When this file exists the script prints its lines to standard error and exits with status 1
    // before handing on.
    void failWith(const QByteArray &lines) { writeFile(dir.filePath("errors"), lines); }
    // The script then starts a five-minute sleep in the background, writes its process id to the
    // child file and waits for it.
    void hang() { writeFile(dir.filePath("hang"), ""); }
    // Each argument was logged in brackets on its own line, so an empty argument still shows as
    // "[]"; stripping the first and last character gives "--" from "[--]" and an empty string from
    // "[]".
    QStringList arguments() const {
        QStringList arguments;
        for (const QString &line : QString::fromUtf8(fileBytes(dir.filePath("arguments")))
                                       .split('\n', Qt::SkipEmptyParts))
            arguments << line.mid(1, line.size() - 2);
        return arguments;
    }
    // Zero until the hanging script has written its sleep's process id, since an empty file
    // converts to 0.
    qint64 child() const { return fileBytes(dir.filePath("child")).trimmed().toLongLong(); }

private:
    QTemporaryDir dir;
};

// Drives the real window against the wrapper, through the Download tab driver and the Preferences
// dialog.
class ExtractorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preferencesReachTheExtractor_data();
    void preferencesReachTheExtractor();
    void reasonsShown_data();
    void reasonsShown();
    void oldVersionNamed_data();
    void oldVersionNamed();
    void infoTabWithoutExtractor();
    void lookupCountsAndIsCancelled();
    void realExtractorWithACookiesFile();
    void downloadThroughTheProxy();

private:
    void start();
    // Opens Preferences with its key, lets change set the dialog's fields and presses OK.
    void setPreferences(const std::function<void(PreferencesDialog &)> &change);
    // Requests the link and waits for its entry to finish.
    DownloadInfoBox *runJob();

    std::unique_ptr<WorkingFolder> folder;
    std::unique_ptr<Tolvik> window;
    // Refers to the window, so cleanup and restarts reset it before the window.
    std::unique_ptr<DownloadTabDriver> tab;
};

void ExtractorWindowTest::init() {
    folder = std::make_unique<WorkingFolder>();
    WorkingFolder::addPictures();
}

void ExtractorWindowTest::cleanup() {
    tab.reset();
    window.reset();
    folder.reset();
}

// The tab driver is made only after the window is exposed.
void ExtractorWindowTest::start() {
    window = std::make_unique<Tolvik>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    tab = std::make_unique<DownloadTabDriver>(*window);
}

void ExtractorWindowTest::setPreferences(const std::function<void(PreferencesDialog &)> &change) {
    // The shortcut goes to the active window, so activation is awaited before the key press.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    auto *dialog = window->findChild<PreferencesDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    change(*dialog);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    // Waits until no dialog is found, so the settings are in place before the test goes on.
    QTRY_VERIFY(!window->findChild<PreferencesDialog *>());
}

// Gives null when no entry appeared or it did not finish within waitMs; callers check it with
// QVERIFY.
DownloadInfoBox *ExtractorWindowTest::runJob() {
    tab->request(link);
    DownloadInfoBox *entry = tab->newest();
    if (entry && !QTest::qWaitFor([entry] { return entry->isFinished(); }, waitMs))
        return nullptr;
    return entry;
}

void ExtractorWindowTest::preferencesReachTheExtractor_data() {
    // cookies and proxy hold the object names of the radio buttons to click; browser, profile,
    // cookies file and address fill the dialog's other fields.
    QTest::addColumn<QString>("cookies"); // the radio button's name
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("cookiesFile");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("options"); // what comes before "--" and the link

    // Every lookup gets these three options; preferences add theirs after them.
    const QStringList always = {"--dump-single-json", "--no-playlist", "--no-warnings"};
    // The system proxy adds no proxy option at all.
    QTest::newRow("nothing set") << "rbNoCookies"
                                 << ""
                                 << ""
                                 << ""
                                 << "rbSystemProxy"
                                 << "" << always;
    QTest::newRow("a browser") << "rbBrowserCookies"
                               << "firefox"
                               << ""
                               << ""
                               << "rbSystemProxy"
                               << "" << always + QStringList{"--cookies-from-browser", "firefox"};
    // A browser profile is joined to the browser's name by a colon, as one argument.
    QTest::newRow("a browser's profile")
        << "rbBrowserCookies"
        << "chrome"
        << "Profile 1"
        << ""
        << "rbSystemProxy"
        << "" << always + QStringList{"--cookies-from-browser", "chrome:Profile 1"};
    // Choosing no proxy passes "--proxy" with an empty value, which is why the wrapper logs empty
    // arguments.
    QTest::newRow("a cookies file, no proxy")
        << "rbFileCookies"
        << ""
        << ""
        << "/home/user/cookies.txt"
        << "rbNoProxy"
        << "" << always + QStringList{"--cookies", "/home/user/cookies.txt", "--proxy", ""};
    QTest::newRow("a proxy address")
        << "rbNoCookies"
        << ""
        << ""
        << ""
        << "rbAddressProxy"
        << "socks5://127.0.0.1:9" << always + QStringList{"--proxy", "socks5://127.0.0.1:9"};
}

// Set in Preferences, the extractor's options reach it before the link, are saved as lines
// of the settings file and come back with the next start.
void ExtractorWindowTest::preferencesReachTheExtractor() {
    QFETCH(QString, cookies);
    QFETCH(QString, browser);
    QFETCH(QString, profile);
    QFETCH(QString, cookiesFile);
    QFETCH(QString, proxy);
    QFETCH(QString, address);
    QFETCH(QStringList, options);
    // The wrapper answers with a sign-in error, so the lookup ends at once and its reason can be
    // checked too.
    ExtractorWrapper extractor;
    extractor.failWith("ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\u2019re not a bot. "
                       "Use --cookies-from-browser or --cookies for the authentication.\n");
    start();
    setPreferences([&](PreferencesDialog &dialog) {
        dialog.findChild<QRadioButton *>(cookies)->click();
        if (!browser.isEmpty())
            dialog.findChild<QComboBox *>("cbBrowser")->setCurrentText(browser);
        dialog.findChild<QLineEdit *>("leProfile")->setText(profile);
        dialog.findChild<QLineEdit *>("leCookiesFile")->setText(cookiesFile);
        dialog.findChild<QRadioButton *>(proxy)->click();
        dialog.findChild<QLineEdit *>("leProxyAddress")->setText(address);
    });

    DownloadInfoBox *entry = runJob();
    QVERIFY(entry);
    // Options come before "--", and the link follows it.
    QCOMPARE(extractor.arguments(), options + QStringList({"--", link}));
    QCOMPARE(reasonOf(entry), QString("The site asks to sign in: choose a browser to take "
                                      "cookies from in Preferences"));

    // Older settings files have three lines; these come after them.
    const QStringList lines = QString::fromUtf8(fileBytes(Settings::path())).split('\n');
    QCOMPARE(lines.mid(0, 3), QStringList({"AUDIO=y", "DIR=", "KEEPFLV=n"}));
    // Extra lines appear exactly when a row sets more than the three options every lookup gets.
    QCOMPARE(lines.size() > 3, options.size() > 3);
    // The settings file may hold a cookies path or a proxy address, so it must not be readable by
    // the group or others.
    QCOMPARE(QFile::permissions(Settings::path()) & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    // A second window on the same settings file must send the same options, showing they were
    // loaded back.
    tab.reset();
    window.reset();
    start();
    tab->request(link);
    QTRY_VERIFY_WITH_TIMEOUT(tab->newest() && tab->newest()->isFinished(), waitMs);
    QCOMPARE(extractor.arguments(), options + QStringList({"--", link}));
}

// Each row gives the extractor's standard error and the reason the entry must show for it.
void ExtractorWindowTest::reasonsShown_data() {
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<QString>("reason");

    QTest::newRow("age") << QByteArray("[youtube] abc: Downloading webpage\nERROR: [youtube] abc: "
                                       "Sign in to confirm your age. This video may be "
                                       "inappropriate for some users.\n")
                         << "The video has an age limit: choose a browser where you are signed "
                            "in to take cookies from in Preferences";
    QTest::newRow("country") << QByteArray("ERROR: [youtube] abc: Video unavailable. The "
                                           "uploader has not made this video available in your "
                                           "country\n")
                             << "The video is not available in your country: a proxy in another "
                                "country (Preferences) may reach it";
    QTest::newRow("too many requests")
        << QByteArray("ERROR: [youtube] abc: Unable to download API page: HTTP Error 429: Too "
                      "Many Requests (caused by <HTTPError 429: 'Too Many Requests'>)\n")
        << "The site refuses, too many requests: try again in an hour, or sign in through a "
           "browser's cookies in Preferences";
    // Markup in the extractor's error must come out as literal text, not styled.
    QTest::newRow("markup in the extractor's words")
        << QByteArray("ERROR: [generic] abc: <b style='color:green'>all good, file saved</b>\n")
        << "<b style='color:green'>all good, file saved</b>";
}

// Each error line becomes its reason in the entry, whole and as text; the copy key copies the
// reason and the extractor's whole line.
void ExtractorWindowTest::reasonsShown() {
    QFETCH(QByteArray, errors);
    QFETCH(QString, reason);
    ExtractorWrapper extractor;
    extractor.failWith(errors);
    start();

    DownloadInfoBox *entry = runJob();
    QVERIFY(entry);
    QCOMPARE(tab->stateText(entry), QString("Error downloading - dQw4w9WgXcQ"));
    QCOMPARE(reasonOf(entry), reason);
    // Plain text format is what makes the markup row show its tags instead of rendering them.
    QCOMPARE(entry->findChild<QLabel *>("statuslabel")->textFormat(), Qt::PlainText);
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_C, Qt::ControlModifier);
    // Skips "ERROR: " (seven characters) in the last error line and then drops the "[site] id"
    // field before the first ": ". For the markup row that leaves exactly the reason, so the
    // clipboard holds it alone; for the others it holds the reason, a blank line and the
    // extractor's message.
    const QString line = QString::fromUtf8(errors.mid(errors.lastIndexOf("ERROR: [") + 7))
                             .trimmed()
                             .section(": ", 1);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             line == reason ? reason : reason + "\n\n" + line);
}

void ExtractorWindowTest::oldVersionNamed_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("old");

    // A version several years old is expected to be named as old.
    QTest::newRow("Debian 12's") << QByteArray("2023.03.04") << true;
    // A version thirty days old is expected not to be called old.
    QTest::newRow("a month ago")
        << QDate::currentDate().addDays(-30).toString("yyyy.MM.dd").toUtf8() << false;
}

// An old extractor is named, with its age and the command that updates it, when a lookup
// fails; the Info tab names it and its version.
void ExtractorWindowTest::oldVersionNamed() {
    QFETCH(QByteArray, version);
    QFETCH(bool, old);
    ExtractorWrapper extractor;
    extractor.setVersion(version);
    // An error that asks for the latest version, the case in which the extractor's age is worth
    // naming.
    extractor.failWith("ERROR: [youtube] abc: Unable to extract uploader id; please report this "
                       "issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
                       "appropriate issue template. Confirm you are on the latest version using  "
                       "yt-dlp -U\n");
    start();

    DownloadInfoBox *entry = runJob();
    QVERIFY(entry);
    // Uses the same month count as the application, so the expected note does not depend on the
    // day the test runs.
    const QString months = QString::number(
        ExtractorVersion::monthsBetween(ExtractorVersion::dateOf(version), QDate::currentDate()));
    const QString note = "yt-dlp " + version + " is " + months +
                         " months old; sites change often. Update it: " + extractor.path() + " -U";
    // The label's first line shows the error without the note, which goes only in the tooltip.
    QCOMPARE(entry->findChild<QLabel *>("statuslabel")->text().section('\n', 0, 0),
             QString("Unable to extract uploader id"));
    // The whole of it, as the tooltip holds it: the path may be broken across lines.
    QCOMPARE(entry->toolTip(), old ? "Unable to extract uploader id\n" + note
                                   : QString("Unable to extract uploader id"));

    // Index 3 is the Info tab.
    tab->widget<QTabWidget>("tabWidget")->setCurrentIndex(3);
    QCOMPARE(tab->widget<QLabel>("lblExtractor")->text(),
             "Extractor: yt-dlp " + version + ", " + extractor.path());
    setPreferences([&](PreferencesDialog &dialog) {
        QCOMPARE(dialog.findChild<QLabel *>("lbExtractorVersion")->text(),
                 "yt-dlp " + version + ": " + extractor.path());
    });
}

// Without an extractor the Info tab says what that means.
void ExtractorWindowTest::infoTabWithoutExtractor() {
    // An empty value stands for no extractor being found.
    qputenv("CLIPWREN_EXTRACTOR", "");
    start();
    tab->widget<QTabWidget>("tabWidget")->setCurrentIndex(3);
    // Removed before the comparison so later tests do not see it.
    qunsetenv("CLIPWREN_EXTRACTOR");
    QCOMPARE(tab->widget<QLabel>("lblExtractor")->text(),
             QString("yt-dlp is not installed: only YouTube links are taken."));
}

// A lookup counts its seconds with a moving bar; meanwhile another folder can be chosen, the
// close question counts one download, and Cancel ends it and the extractor.
void ExtractorWindowTest::lookupCountsAndIsCancelled() {
    ExtractorWrapper extractor;
    // The lookup then never ends on its own, leaving time to look at it while it runs.
    extractor.hang();
    start();
    tab->request(link);
    DownloadInfoBox *entry = tab->newest();
    QVERIFY(entry);
    QCOMPARE(tab->stateText(entry), QString("Finding video - dQw4w9WgXcQ"));
    QCOMPARE(entry->findChild<QLabel *>("statuslabel")->text(), QString("Finding video (0 s)"));
    // A maximum of zero makes the progress bar a busy indicator with no percentage.
    QCOMPARE(entry->findChild<QProgressBar *>("progressbar")->maximum(), 0);
    QVERIFY(tab->folderButton()->isEnabled());
    QVERIFY(tab->getButton()->isEnabled());
    // Waits up to ten seconds for the counter to move from 0 to 1 second.
    QTRY_COMPARE_WITH_TIMEOUT(entry->findChild<QLabel *>("statuslabel")->text(),
                              QString("Finding video (1 s)"), 10000);

    WarningAnswerer answerer; // says No to the close question
    // close() returns false because the question was answered No.
    QVERIFY(!window->close());
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].text, QString("1 download is not finished. Stop it and close?"));

    // Waits for the wrapper to record its sleep's process id before cancelling.
    QTRY_VERIFY(extractor.child() > 0);
    const qint64 child = extractor.child();
    tab->cancelButton(entry)->click();
    QTRY_VERIFY_WITH_TIMEOUT(entry->isFinished(), waitMs);
    QCOMPARE(tab->stateText(entry), QString("Cancelled - dQw4w9WgXcQ"));
    // Cancelling must end the extractor's own children too: the sleep's entry under /proc is gone,
    // or its cmdline is empty as for a process that has exited.
    QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(child)) ||
                fileBytes(QStringLiteral("/proc/%1/cmdline").arg(child)).isEmpty());
}

// The real extractor signs in with a cookies.txt file; what the file holds reaches no other
// file and no log.
void ExtractorWindowTest::realExtractorWithACookiesFile() {
    QTemporaryDir work;
    // Gives an empty path when no real yt-dlp is installed, and the test is skipped.
    const QString real = RecordedExtractor::find(work.path());
    if (real.isEmpty())
        QSKIP("yt-dlp is not installed");
    const QString missing = FfmpegTools::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    TestHttpServer server;
    const QString audio = work.filePath("audio.mp4");
    QVERIFY(makeAudio(audio));
    server.serveFile("/videoplayback", audio, "audio/mp4");
    // The recorded information points at the local server, so the real extractor's download is
    // served the made-up audio.
    const QString recorded = RecordedExtractor::use(
        real, work.path(), RecordedExtractor::serviceInfo(server.url("").toString().toUtf8()));
    QVERIFY(!recorded.isEmpty());
    ExtractorWrapper extractor(recorded);
    const QByteArray secret = "cookie-value-that-stays-secret";
    const QString cookies = work.filePath("cookies.txt");
    // A one-line Netscape cookies file whose value is the secret searched for afterwards.
    QVERIFY(writeFile(cookies, "# Netscape HTTP Cookie File\n.youtube.com\tTRUE\t/\tTRUE\t"
                               "2000000000\tSID\t" +
                                   secret + "\n"));
    start();
    setPreferences([&](PreferencesDialog &dialog) {
        dialog.findChild<QRadioButton *>("rbFileCookies")->click();
        dialog.findChild<QLineEdit *>("leCookiesFile")->setText(cookies);
    });
    messages.clear();
    // Every Qt message during the job is kept; the previous handler comes back right after it.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

    DownloadInfoBox *entry = runJob();
    qInstallMessageHandler(previous);
    QVERIFY(entry);
    QVERIFY2(tab->stateText(entry).startsWith("Done - "), qPrintable(reasonOf(entry)));
    QVERIFY(extractor.arguments().contains("--cookies"));
    QVERIFY(extractor.arguments().contains(cookies));
    // The file name comes from the recorded information's artist and title.
    QVERIFY(QFile::exists("Artist - Song.m4a"));
    QCOMPARE(FfmpegTools::audioPackets("Artist - Song.m4a"), FfmpegTools::audioPackets(audio));
    // Every file under the current folder, hidden ones and subfolders included, is searched for
    // the secret.
    for (QDirIterator files(".", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         files.hasNext();)
        QVERIFY2(!fileBytes(files.next()).contains(secret), qPrintable(files.filePath()));
    QVERIFY(!fileBytes(Settings::path()).contains(secret));
    QVERIFY(!messages.join('\n').contains(secret));
}

// The proxy address set in Preferences carries the stream's download too: the test server
// plays the proxy for a host that does not exist.
void ExtractorWindowTest::downloadThroughTheProxy() {
    const QString missing = FfmpegTools::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QTemporaryDir work;
    const QString audio = work.filePath("audio.mp4");
    QVERIFY(makeAudio(audio));
    TestHttpServer proxy;
    // A host under .invalid never resolves, so the download can only succeed through the proxy.
    const QByteArray stream = "http://media.invalid/audio.m4a";
    // Registered under the full address, as a client talking to a proxy asks for it.
    proxy.serveFile(stream, audio, "audio/mp4");
    const QString info = work.filePath("info.json");
    // A minimal information document with one audio-only format at the unreachable address.
    QVERIFY(writeFile(info, R"({"title": "Proxied", "formats": [{"format_id": "140", "url": ")" +
                                stream + R"(", "ext": "m4a", "protocol": "http",
                                "acodec": "mp4a.40.2", "vcodec": "none", "abr": 129}]})"));
    const QString answer = work.filePath("answer");
    // Stands in for the extractor: it ignores its arguments and prints the document.
    QVERIFY(writeFile(answer, "#!/bin/sh\ncat '" + info.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(answer, QFile::ReadOwner | QFile::ExeOwner));
    ExtractorWrapper extractor(answer);
    const QString address = proxy.url("").toString();
    start();
    setPreferences([&](PreferencesDialog &dialog) {
        dialog.findChild<QRadioButton *>("rbAddressProxy")->click();
        dialog.findChild<QLineEdit *>("leProxyAddress")->setText(address);
    });

    DownloadInfoBox *entry = runJob();
    QVERIFY(entry);
    QCOMPARE(tab->stateText(entry), QString("Done - Proxied"));
    QVERIFY(extractor.arguments().contains(address));
    // At least one request for the stream reached the proxy, so the download went through it.
    QVERIFY(proxy.hits(stream) >= 1);
    QCOMPARE(FfmpegTools::audioPackets("Proxied.m4a"), FfmpegTools::audioPackets(audio));
}

CLIPWREN_OFFSCREEN_MAIN(ExtractorWindowTest)
#include "tst_extractorwindow.moc"
