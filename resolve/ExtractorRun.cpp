/*
 * Runs the extractor as a child process for one link and turns however that run ends into one
 * ExtractorResult. The constructor connects the process's output, error and exit signals, the
 * deadline timer and the parse watcher. start() arms the deadline and launches the process.
 * Standard output is collected up to a limit, while standard error keeps only its tail. On a clean
 * exit the JSON is parsed on a pool thread and parsed() reports it. Each result goes through
 * end(), which the ended flag lets act once; it kills the process group and queues the finished
 * signal.
 */
#include "ExtractorRun.h"

#include "ExtractorMessage.h"
#include "ExtractorVersion.h"

#include <QDate>

#include <QLocale>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace {

// readErrors drops older bytes past this, so a chatty extractor cannot grow memory, while the last
// ERROR line, near the end, survives.
constexpr qsizetype keptErrorBytes = 64 * 1024;
// SIGKILL ends a process at once; this only guards against one stuck in the kernel.
constexpr int reapWaitMs = 5000;

ExtractorResult failure(ExtractorResult::Failure kind, const QString &reason) {
    ExtractorResult result;
    result.status = ExtractorResult::Status::Failed;
    result.failure = kind;
    result.reason = reason;
    return result;
}

} // namespace

ExtractorRun::ExtractorRun(const QString &program, const QString &link,
                           const QStringList &extraArguments, const ExtractorLimits &limits,
                           QObject *parent)
    : QObject(parent), program(program), processArguments(arguments(link, extraArguments)),
      limits(limits) {
    // With the null device as input, an extractor that reads standard input gets end-of-file
    // instead of waiting on an open pipe until the deadline.
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // Its own process group, so that a kill also reaches what a wrapper script started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    // The deadline keeps running while the answer is parsed, so a slow parse also ends as
    // TimedOut; end() ignores the timeout once the run has ended.
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] {
        end(failure(ExtractorResult::Failure::TimedOut, QStringLiteral("timed out")));
    });
    connect(&process, &QProcess::readyReadStandardOutput, this, &ExtractorRun::readOutput);
    connect(&process, &QProcess::readyReadStandardError, this, &ExtractorRun::readErrors);
    connect(&process, &QProcess::finished, this, &ExtractorRun::exited);
    connect(&parse, &QFutureWatcher<std::optional<ExtractorInfo>>::finished, this,
            &ExtractorRun::parsed);
    // A crash also arrives through QProcess::finished, where exited() reports it, so only a
    // failure to start is handled here.
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failedToStart();
    });
}

// ended is set first so that nothing reached while killing can report a result. The process's
// signals are cut so that waitForFinished inside kill() cannot call exited() on an object being
// destroyed.
ExtractorRun::~ExtractorRun() {
    ended = true;
    process.disconnect(this);
    kill();
}

// For link L and extras {"--load-info-json", "F"} this gives: --dump-single-json --no-playlist
// --no-warnings --load-info-json F -- L. The "--" keeps a link that starts with "-" from being
// read as an option.
QStringList ExtractorRun::arguments(const QString &link, const QStringList &extraArguments) {
    return QStringList{QStringLiteral("--dump-single-json"), QStringLiteral("--no-playlist"),
                       QStringLiteral("--no-warnings")} +
           extraArguments + QStringList{QStringLiteral("--"), link};
}

QString ExtractorRun::errorReason(const QByteArray &errorOutput) {
    static const QRegularExpression lastError(QStringLiteral("^ERROR: (.*)$"),
                                              QRegularExpression::MultilineOption);
    // "[youtube] dQw4w9WgXcQ: " names the site and the video; an id has no spaces.
    static const QRegularExpression sitePart(QStringLiteral("^\\[[^\\]]*\\] (?:[^\\s:]+: )?"));
    // The loop keeps overwriting line, so the last ERROR line wins. "ERROR: [site] abc: Video
    // unavailable" becomes "Video unavailable".
    QString line;
    auto matches = lastError.globalMatch(QString::fromUtf8(errorOutput));
    while (matches.hasNext())
        line = matches.next().captured(1);
    return line.remove(sitePart).trimmed();
}

void ExtractorRun::start() {
    // The deadline starts before the launch, so the launch itself counts against the timeout.
    deadline.start(limits.timeoutMs);
    process.start(program, processArguments);
}

void ExtractorRun::cancel() {
    ExtractorResult result;
    result.status = ExtractorResult::Status::Cancelled;
    result.reason = QStringLiteral("cancelled");
    end(result);
}

void ExtractorRun::readOutput() {
    output += process.readAllStandardOutput();
    // The check runs after each appended chunk, so output can pass the limit by one chunk before
    // the run ends.
    if (output.size() > limits.maxOutputBytes)
        end(failure(ExtractorResult::Failure::TooMuchOutput,
                    QStringLiteral("the extractor's answer is larger than %1")
                        .arg(QLocale::c().formattedDataSize(limits.maxOutputBytes, 0,
                                                            QLocale::DataSizeTraditionalFormat))));
}

void ExtractorRun::readErrors() {
    errors += process.readAllStandardError();
    // Drops bytes from the front, keeping the newest keptErrorBytes.
    if (errors.size() > keptErrorBytes)
        errors.remove(0, errors.size() - keptErrorBytes);
}

void ExtractorRun::exited(int exitCode, QProcess::ExitStatus exitStatus) {
    // A timeout or cancel may already have ended the run before the exit signal arrives.
    if (ended)
        return;
    // Drains what was still buffered at exit. readOutput can itself end the run as TooMuchOutput,
    // hence the second check.
    readOutput();
    readErrors();
    if (ended)
        return;
    if (exitStatus == QProcess::CrashExit) {
        end(failure(ExtractorResult::Failure::Crashed, QStringLiteral("the extractor crashed")));
        return;
    }
    if (exitCode != 0) {
        const QString line = errorReason(errors);
        // An old extractor is the likeliest cause of a failure it did not expect.
        const QString ageNote =
            ExtractorVersion::ageNote(ExtractorVersion::of(program), program, QDate::currentDate());
        // The age note goes on its own line below the reason.
        const QString withAge = ageNote.isEmpty() ? QString() : QLatin1Char('\n') + ageNote;
        // With no ERROR line, only the exit code is left to report.
        if (line.isEmpty()) {
            end(failure(ExtractorResult::Failure::ExitedWithError,
                        QStringLiteral("the extractor failed with exit code %1").arg(exitCode) +
                            withAge));
            return;
        }
        // yt-dlp asks for a bug report on what it did not expect; the user needs the words
        // before that, and the whole line stays for the report.
        QString reason = ExtractorMessage::reason(ExtractorMessage::kindOf(line));
        // For an unknown kind, the line is cut at the first "; please report this issue":
        // "Unsupported URL: x; please report this issue on ..." becomes "Unsupported URL: x".
        if (reason.isEmpty())
            reason = line.section(QStringLiteral("; please report this issue"), 0, 0);
        ExtractorResult result =
            failure(ExtractorResult::Failure::ExitedWithError, reason + withAge);
        // details holds the full line only when the reason shown differs from it.
        if (reason != line)
            result.details = line;
        end(result);
        return;
    }
    // A long answer takes a while to read: the window goes on meanwhile.
    parse.setFuture(QtConcurrent::run([answer = std::exchange(output, QByteArray())] {
        return ExtractorInfo::fromJson(answer);
    }));
}

void ExtractorRun::parsed() {
    // A cancel or timeout may come while the parse runs; its result is then dropped.
    if (ended)
        return;
    std::optional<ExtractorInfo> info = parse.result();
    if (!info) {
        end(failure(ExtractorResult::Failure::Unreadable,
                    QStringLiteral("the extractor's answer is unreadable")));
        return;
    }
    ExtractorResult result;
    result.status = ExtractorResult::Status::Resolved;
    result.info = std::move(*info);
    end(result);
}

void ExtractorRun::failedToStart() {
    end(failure(ExtractorResult::Failure::NotStarted,
                QStringLiteral("the extractor %1 is missing or cannot be started").arg(program)));
}

void ExtractorRun::end(ExtractorResult result) {
    if (ended)
        return;
    // ended is set before kill(), so any handler reached while the process is reaped returns at
    // once. The queued emit keeps finished out of start() and cancel(); result is captured by
    // value.
    ended = true;
    deadline.stop();
    kill();
    output.clear();
    QMetaObject::invokeMethod(
        this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
}

void ExtractorRun::kill() {
    if (process.state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_UNIX
    // setpgid made the child's pid its group id, so the negative pid signals the whole group,
    // including anything a wrapper started. process.kill() and waitForFinished then reap the child
    // itself.
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    process.kill();
    process.waitForFinished(reapWaitMs);
}
