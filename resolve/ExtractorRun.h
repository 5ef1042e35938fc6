#pragma once

#include "ExtractorInfo.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// How one run of the extractor ended.
struct ExtractorResult {
    enum class Status { Resolved, Failed, Cancelled };
    enum class Failure {
        None,
        TimedOut,
        TooMuchOutput,
        NotStarted, // missing, or not a program that runs
        Crashed,
        ExitedWithError,
        Unreadable, // its answer is not information
    };

    Status status = Status::Failed;
    Failure failure = Failure::None;
    // For the user: the extractor's own last error ("Video unavailable") or what went wrong.
    QString reason;
    // The extractor's own last error line, whole, when reason says it in other words.
    QString details;
    ExtractorInfo info; // when Resolved
};

// Bounds of one run; tests shorten them.
struct ExtractorLimits {
    int timeoutMs = 60000;
    qint64 maxOutputBytes = 32 * 1024 * 1024;
};

// Asks the extractor program what a link is, without blocking: one process per run,
// started without a shell, the link as the last argument after "--". A run is bounded in
// time and output, and the process (with anything it started) is killed and waited for on
// cancel(), at a limit and on destruction, so that none is left behind.
class ExtractorRun : public QObject {
    Q_OBJECT

public:
    // extraArguments go before the link (e.g. "--load-info-json FILE").
    ExtractorRun(const QString &program, const QString &link,
                 const QStringList &extraArguments = {},
                 const ExtractorLimits &limits = ExtractorLimits(), QObject *parent = nullptr);
    ~ExtractorRun() override;

    static QStringList arguments(const QString &link, const QStringList &extraArguments);
    // The last "ERROR:" line without that prefix and without the "[site] id: " part;
    // empty when there is none.
    static QString errorReason(const QByteArray &errorOutput);

    void start();
    // Ends the run as Cancelled. Does nothing once it has ended.
    void cancel();
    bool isRunning() const { return process.state() != QProcess::NotRunning; }
    // The process's id while it runs, else 0.
    qint64 processId() const { return process.processId(); }

signals:
    // Once per run, always from the event loop (never inside start() or cancel()); not
    // at all when the run is destroyed first.
    void finished(const ExtractorResult &result);

private:
    void readOutput();
    void readErrors();
    void exited(int exitCode, QProcess::ExitStatus exitStatus);
    void parsed();
    void failedToStart();
    // Kills what still runs and reports result.
    void end(ExtractorResult result);
    void kill();

    QString program;
    QStringList processArguments;
    ExtractorLimits limits;
    QProcess process;
    QTimer deadline;
    QByteArray output;
    // The answer is read off the window's thread.
    QFutureWatcher<std::optional<ExtractorInfo>> parse;
    QByteArray errors; // only the end is kept: the last error is what counts
    bool ended = false;
};
