/*
 * Tests ExtractorRun, which starts an extractor program for one link, gathers its output and emits
 * finished once with an ExtractorResult. Scripts written to a temporary folder produce every
 * outcome: information as JSON on standard output, error lines on standard error, exit codes,
 * oversized output, a signal, or a hang with a background child. Helpers read /proc to show that
 * the process is reaped and that its child at least stops running. The working folder is set to an
 * empty folder that init and failures() check stays empty. The mapping from error lines to reasons
 * is checked both directly and through runs.
 */
#include "ExtractorRun.h"

#include <QtTest>

// Lets the Failure enum be a data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(ExtractorResult::Failure)

// Small shell scripts stand in for the extractor, each failing in its own way.
class TestExtractorRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void resolvesAndPassesTheLinkLast();
    void errorReason_data();
    void errorReason();
    void failures_data();
    void failures();
    void knownFailures_data();
    void knownFailures();
    void cancelWhileRunning();
    void destructionKills();

private:
    QString script(const QString &name, const QByteArray &body, bool executable = true);

    QTemporaryDir scripts;
    QTemporaryDir work; // the runs' working folder: nothing may appear in it
};

namespace {

// Starts a child the run must also kill, and names it in <script>.child.
const QByteArray hang = "sleep 300 &\necho $! > \"$0.child\"\nwait\n";

// Waits up to 20 seconds; a default result on timeout makes the caller's comparisons fail instead
// of the test hanging.
ExtractorResult waitForResult(ExtractorRun &run) {
    QSignalSpy spy(&run, &ExtractorRun::finished);
    if (!spy.wait(20000))
        return ExtractorResult();
    return spy.first().first().value<ExtractorResult>();
}

// The state letter follows ") " after the command name. The last ')' is searched for because the
// name may itself hold one: "42 (sh) S 1 ..." gives "S". An empty answer means the file could not
// be opened, so there is no such process.
QByteArray procState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1);
}

// Our own child must be reaped: not even a zombie is left.
bool gone(qint64 pid) {
    return procState(pid).isEmpty();
}

// A grandchild is reaped by init, in its own time.
bool notRunning(qint64 pid) {
    // A zombie also counts, because init may not have reaped it yet.
    const QByteArray state = procState(pid);
    return state.isEmpty() || state == "Z";
}

// Reads the pid that the hang script wrote; a missing file or text that is not a number gives 0.
qint64 childOf(const QString &script) {
    QFile file(script + QStringLiteral(".child"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

} // namespace

Q_DECLARE_METATYPE(ExtractorResult)

void TestExtractorRun::initTestCase() {
    QVERIFY(scripts.isValid() && work.isValid());
    // Anything a run writes to a relative path lands in work, where the checks can see it.
    QVERIFY(QDir::setCurrent(work.path()));
}

void TestExtractorRun::init() {
    // Every case starts with an empty working folder, so a stray file points at the case before
    // it.
    QVERIFY(QDir(work.path()).isEmpty());
}

// Prepends the shell line and returns an empty path if the file cannot be written; executable
// false leaves the file without an execute bit, for the "not a program" row.
QString TestExtractorRun::script(const QString &name, const QByteArray &body, bool executable) {
    const QString path = scripts.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

void TestExtractorRun::resolvesAndPassesTheLinkLast() {
    // No shell comes between: a link with spaces, a leading dash and shell syntax arrives as
    // one argument, after "--".
    const QString link = QStringLiteral("-v https://x.example/a b;echo $HOME");
    // The script prints every argument joined by spaces as the title and the argument count as the
    // album: the three fixed flags, the two extra arguments, "--" and the link make "7".
    const QString echo =
        script("echo-arguments", "printf '{\"title\": \"%s\", \"album\": \"%s\"}' \"$*\" \"$#\"\n");
    ExtractorRun run(echo, link, {"--load-info-json", "info.json"});
    run.start();
    // Read at once, so that once the run has finished the test can check that the process was
    // reaped.
    const qint64 pid = run.processId();
    QVERIFY(pid > 0);
    const ExtractorResult result = waitForResult(run);

    QCOMPARE(result.status, ExtractorResult::Status::Resolved);
    QCOMPARE(result.failure, ExtractorResult::Failure::None);
    QCOMPARE(result.info.title, "--dump-single-json --no-playlist --no-warnings --load-info-json "
                                "info.json -- " +
                                    link);
    QCOMPARE(result.info.album, "7");
    QVERIFY(gone(pid));

    // One result per run.
    QSignalSpy spy(&run, &ExtractorRun::finished);
    // The run has already finished, so cancel() must not emit a second result.
    run.cancel();
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
}

// The cases show that errorReason takes the last line starting "ERROR: ", drops a "[site] id: " or
// "[site] " prefix and a trailing "\r", and returns an empty text when no line matches; "ERRORS:"
// does not match.
void TestExtractorRun::errorReason_data() {
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<QString>("reason");

    QTest::newRow("site and id dropped") << QByteArray("[youtube] abc: Downloading webpage\n"
                                                       "ERROR: [youtube] abc: Video unavailable\n")
                                         << "Video unavailable";
    QTest::newRow("the last error counts")
        << QByteArray("ERROR: [youtube] abc: Video unavailable\nsome words\n"
                      "ERROR: [youtube] x-Y_1: Sign in to confirm your age\n")
        << "Sign in to confirm your age";
    QTest::newRow("no site part") << QByteArray("ERROR: Unsupported URL: https://x.example/a\n")
                                  << "Unsupported URL: https://x.example/a";
    QTest::newRow("site without id")
        << QByteArray("ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found\r\n")
        << "Unable to download webpage: HTTP Error 404: Not Found";
    QTest::newRow("no error line") << QByteArray("Traceback ...\nERRORS: none\n") << "";
}

void TestExtractorRun::errorReason() {
    QFETCH(QByteArray, errors);
    QFETCH(QString, reason);
    QCOMPARE(ExtractorRun::errorReason(errors), reason);
}

// Every row maps one script behaviour to a Failure and a reason; a "%1" in the reason stands for
// the program's path.
void TestExtractorRun::failures_data() {
    QTest::addColumn<QByteArray>("body"); // empty: no such program
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<ExtractorResult::Failure>("failure");
    QTest::addColumn<QString>("reason");

    using F = ExtractorResult::Failure;
    const int normal = ExtractorLimits().timeoutMs;
    QTest::newRow("video unavailable")
        << QByteArray("echo '[youtube] abc: Downloading webpage' >&2\n"
                      "echo 'ERROR: [youtube] abc: Video unavailable' >&2\nexit 1\n")
        << true << normal << F::ExitedWithError
        << "The video has been removed or is no longer available";
    // More than the run keeps of its error output comes before the line that counts.
    QTest::newRow("70 KB of warnings before the error")
        << QByteArray("yes 'WARNING: [youtube] abc: nsig extraction failed' | head -c 71680 >&2\n"
                      "echo >&2\n"
                      "echo 'ERROR: [youtube] abc: No such video here' >&2\nexit 1\n")
        << true << normal << F::ExitedWithError << "No such video here";
    // Without an ERROR line, the reason is built from the exit code.
    QTest::newRow("fails without a message")
        << QByteArray("echo oops >&2\nexit 3\n") << true << normal << F::ExitedWithError
        << "the extractor failed with exit code 3";
    // The output exits 0 but is not JSON, so it is Unreadable.
    QTest::newRow("garbage") << QByteArray("echo 'this is not information'\n") << true << normal
                             << F::Unreadable << "the extractor's answer is unreadable";
    // 40,000,000 bytes go beyond the limit named in the reason.
    QTest::newRow("40 MB") << QByteArray("head -c 40000000 /dev/zero\n") << true << normal
                           << F::TooMuchOutput << "the extractor's answer is larger than 32 MB";
    // Only this row shortens the timeout, to 300 ms, so the run must kill the hanging script and
    // its background sleep.
    QTest::newRow("hangs") << hang << true << 300 << F::TimedOut << "timed out";
    // The script sends itself SIGSEGV, which counts as a crash.
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$\n") << true << normal << F::Crashed
                             << "the extractor crashed";
    // An empty body writes no file, so the path names a program that does not exist.
    QTest::newRow("missing") << QByteArray() << true << normal << F::NotStarted
                             << "the extractor %1 is missing or cannot be started";
    QTest::newRow("not a program") << QByteArray("exit 0\n") << false << normal << F::NotStarted
                                   << "the extractor %1 is missing or cannot be started";
}

void TestExtractorRun::failures() {
    QFETCH(QByteArray, body);
    QFETCH(bool, executable);
    QFETCH(int, timeoutMs);
    QFETCH(ExtractorResult::Failure, failure);
    QFETCH(QString, reason);

    // The data tag with spaces made dashes gives every row its own script and its own ".child"
    // file.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString program =
        body.isEmpty() ? scripts.filePath(name) : script(name, body, executable);
    ExtractorLimits limits;
    limits.timeoutMs = timeoutMs;
    ExtractorRun run(program, "https://www.youtube.com/watch?v=abc", {}, limits);
    run.start();
    const qint64 pid = run.processId();
    const ExtractorResult result = waitForResult(run);

    QCOMPARE(result.status, ExtractorResult::Status::Failed);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.reason, reason.contains("%1") ? reason.arg(program) : reason);
    QVERIFY(!run.isRunning());
    // Checked only when processId() was positive, so a run that never started a process is
    // skipped.
    if (pid > 0)
        QVERIFY(gone(pid));
    // Only the hang script writes a ".child" file; its sleep must stop too, and QTRY allows time
    // for init to reap it.
    if (const qint64 child = childOf(program); child > 0)
        QTRY_VERIFY(notRunning(child));
    // No run may leave a file in its working folder.
    QVERIFY(QDir(work.path()).isEmpty());
}

// Error lines as yt-dlp prints them, in its own words and in the sites' that it passes on.
void TestExtractorRun::knownFailures_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");

    const QString signIn = "The site asks to sign in: choose a browser to take cookies from in "
                           "Preferences";
    const QString age = "The video has an age limit: choose a browser where you are signed in "
                        "to take cookies from in Preferences";
    const QString removed = "The video has been removed or is no longer available";
    const QString country = "The video is not available in your country: a proxy in another "
                            "country (Preferences) may reach it";
    const QString noFormats =
        "The site offers no format of this video to download; a newer yt-dlp may find one";
    // The advice that the extractor appends, so that a message is still recognised with this tail
    // attached.
    const QByteArray cookieHint =
        " Use --cookies-from-browser or --cookies for the authentication. See  "
        "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to "
        "manually pass cookies";

    QTest::newRow("bot check")
        << "ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\u2019re not a bot." + cookieHint
        << signIn;
    QTest::newRow("registered users")
        << QByteArray("ERROR: [vimeo] 76979871: This video is only available for registered "
                      "users. Use --cookies, --cookies-from-browser, --username and --password, "
                      "or --netrc (vimeo) to provide account credentials")
        << signIn;
    QTest::newRow("login details")
        << "ERROR: [youtube:tab] LL: Login details are needed to download this content." +
               cookieHint
        << signIn;
    QTest::newRow("age")
        << "ERROR: [youtube] abc: Sign in to confirm your age. This video may be inappropriate "
           "for some users." +
               cookieHint
        << age;
    QTest::newRow("private")
        << "ERROR: [youtube] abc: Private video. Sign in if you've been granted access to this "
           "video." +
               cookieHint
        << "The video is private: if its owner shared it with you, choose a browser where you "
           "are signed in to take cookies from in Preferences";
    QTest::newRow("members only")
        << QByteArray("ERROR: [youtube] abc: Join this channel to get access to members-only "
                      "content like this video, and other exclusive perks.")
        << "The video is for the channel's members only: choose a browser where a member is "
           "signed in to take cookies from in Preferences";
    QTest::newRow("removed by the uploader")
        << QByteArray("ERROR: [youtube] abc: Video unavailable. This video has been removed by "
                      "the uploader")
        << removed;
    QTest::newRow("account terminated")
        << QByteArray("ERROR: [youtube] abc: Video unavailable. This video is no longer "
                      "available because the YouTube account associated with this video has "
                      "been terminated.")
        << removed;
    QTest::newRow("not in the country")
        << QByteArray("ERROR: [youtube] abc: Video unavailable. The uploader has not made this "
                      "video available in your country")
        << country;
    QTest::newRow("geo restriction")
        << QByteArray("ERROR: [dailymotion] x7tgad0: This video is not available from your "
                      "location due to geo restriction")
        << country;
    QTest::newRow("too many requests")
        << QByteArray("ERROR: [youtube] abc: Unable to download API page: HTTP Error 429: Too "
                      "Many Requests (caused by <HTTPError 429: 'Too Many Requests'>)")
        << "The site refuses, too many requests: try again in an hour, or sign in through a "
           "browser's cookies in Preferences";
    QTest::newRow("format not available")
        << QByteArray("ERROR: [youtube] abc: Requested format is not available. Use "
                      "--list-formats for a list of available formats")
        << noFormats;
    QTest::newRow("no formats") << QByteArray("ERROR: [generic] clip: No video formats found!")
                                << noFormats;
    // An unrecognised message keeps only its words before the request to report the issue.
    QTest::newRow("unexpected: the words before the request for a report")
        << QByteArray("ERROR: [youtube] abc: Unable to extract uploader id; please report this "
                      "issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
                      "appropriate issue template. Confirm you are on the latest version using  "
                      "yt-dlp -U")
        << "Unable to extract uploader id";
}

void TestExtractorRun::knownFailures() {
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);

    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    // A quoted heredoc sends the line to standard error without the shell touching its quotes,
    // dollar signs or backslashes, after a progress line that must not count.
    const QString program = script(name, "cat >&2 <<'END'\n[youtube] abc: Downloading webpage\n" +
                                             line + "\nEND\nexit 1\n");
    ExtractorRun run(program, "https://www.youtube.com/watch?v=abc");
    run.start();
    const ExtractorResult result = waitForResult(run);

    QCOMPARE(result.failure, ExtractorResult::Failure::ExitedWithError);
    QCOMPARE(result.reason, reason);
    // The whole line stays, for copying.
    QCOMPARE(result.details, ExtractorRun::errorReason(line));
}

void TestExtractorRun::cancelWhileRunning() {
    const QString program = script("cancelled", hang);
    ExtractorRun run(program, "https://www.youtube.com/watch?v=abc");
    QSignalSpy spy(&run, &ExtractorRun::finished);
    run.start();
    const qint64 pid = run.processId();
    // Waits until the script has started its background sleep, so cancel() meets a running process
    // tree.
    QTRY_VERIFY(childOf(program) > 0);

    run.cancel();
    // Killed and reaped inside cancel(); the result comes from the event loop.
    QVERIFY(gone(pid));
    // cancel() emits nothing directly, and the single result arrives within 5 seconds.
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(5000));
    const ExtractorResult result = spy.first().first().value<ExtractorResult>();
    QCOMPARE(result.status, ExtractorResult::Status::Cancelled);
    QCOMPARE(result.reason, "cancelled");
    // The child also stops, and the short wait that follows shows that no second result comes.
    QTRY_VERIFY(notRunning(childOf(program)));
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
}

// Destroying the run must kill and reap the script, stop its child, and emit no result at all.
void TestExtractorRun::destructionKills() {
    const QString program = script("destroyed", hang);
    auto run = std::make_unique<ExtractorRun>(program, "https://www.youtube.com/watch?v=abc");
    QSignalSpy spy(run.get(), &ExtractorRun::finished);
    run->start();
    const qint64 pid = run->processId();
    QTRY_VERIFY(childOf(program) > 0);

    run.reset();
    QVERIFY(gone(pid));
    QTRY_VERIFY(notRunning(childOf(program)));
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
}

QTEST_GUILESS_MAIN(TestExtractorRun)
#include "tst_extractorrun.moc"
