#pragma once

#include "HttpHeaders.h"
#include "PartRecord.h"
#include "PiecePlan.h"
#include "RetryPlan.h"
#include "TransferResult.h"
#include "TransferWatch.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One download: an HTTP(S) GET, or one per Range piece, streamed into the part file beside its
// target, retried where that may help, resumed where the server shows it still has the same
// file, and renamed to its final name only once complete. It ends with exactly one finished().
// After a failure on the network a resumable part file stays with its control file, and a transfer
// started later for the same URL and target resumes it; after any other end it is gone. Created and
// started by the Downloader, which owns it.
class Transfer : public QObject {
    Q_OBJECT

public:
    struct Limits {
        int timeoutMs;
        // Less than this over a whole timeout fails the transfer as too slow.
        qint64 minBytesPerTimeout;
        RetryPlan retryPlan;
        // Drives the watch in place of its timer when set.
        QPointer<TransferClock> clock;
    };

    // What becomes of a resumable part file when the transfer fails on the network.
    enum class PartPolicy { KeepForResume, Discard };

    static constexpr int maxRedirects = 20;

    // headers go with every request to url's host, and to no other a redirect leads to; pieces
    // says how much each request asks for.
    Transfer(QNetworkAccessManager &manager, const QUrl &url, const QString &target,
             const HttpHeaders &headers, const PiecePlan &pieces, const Limits &limits,
             PartPolicy policy, QObject *parent);
    // A transfer still running ends without a report and leaves no part file.
    ~Transfer() override;

    // Reopens the part file kept for this URL, or creates a new one; the request, or the report of
    // a refusal, follows from the event loop, so that the caller can connect first.
    void start();
    // Ends the transfer at once with Cancelled; nothing after the end.
    void cancel();

    const QString &target() const { return finalName; }

    // Only http and https are fetched, and a redirect never leaves https for http.
    static bool mayFetch(const QUrl &url);
    static bool mayRedirect(const QUrl &from, const QUrl &to);

signals:
    // Counted over the whole file, also when an answer resumes it; total is -1 when unknown.
    void progress(qint64 received, qint64 total);
    // The transfer failed on the way and is tried again after pauseMs; attempt counts from 1.
    void retrying(int attempt, int pauseMs, const QString &reason);
    void finished(const TransferResult &result);

private:
    enum class Phase {
        Pending,      // the first request or a refusal waits in the event loop
        Transferring, // a reply is in flight
        Pausing,      // waiting to retry
        Ended,        // finished() has been emitted
    };

    // One failed attempt: why, and whether another attempt may help.
    struct Failure {
        Failure(TransferResult::Failure kind, const QString &reason, bool retryable = false,
                const QByteArray &retryAfter = QByteArray())
            : kind(kind), reason(reason), retryable(retryable), retryAfter(retryAfter) {}

        TransferResult::Failure kind;
        QString reason;
        bool retryable;
        QByteArray retryAfter;
    };

    void send();
    bool restartFile();
    void answer();
    bool takeWhole(int status);
    bool takeRange();
    bool isSameFile(const ContentRange &range) const;
    void startOver(const Failure &failure);
    void saveRecord();
    bool drain();
    // Tells progress at once, then at most every progressMs while bytes keep coming.
    void tellProgress();
    void onFinished();
    void redirect(const QUrl &target);
    void complete();
    void attemptFailed(const Failure &failure);
    Failure replyFailure() const;
    // wanted: the bytes the failed write was to add.
    Failure writeFailure(qint64 wanted) const;
    // The output folder is gone or closed to writing; None when it looks fine.
    Failure folderFailure() const;
    void release();
    void removePart();
    bool keepsPart(const Failure &failure) const;
    void fail(const Failure &failure);
    void end(TransferResult result);

    QNetworkAccessManager &manager;
    const Limits limits;
    const PartPolicy policy;
    const QUrl askedUrl;
    QUrl url;
    const QString finalName;
    const HttpHeaders headers;
    const PiecePlan pieces;
    const QUrl origin; // where the headers may go
    const QString partName;
    const QString controlName;
    // Named after partName; once reopened from a descriptor it no longer knows that name.
    QFile file;
    bool partCreated = false;
    Phase phase = Phase::Pending;
    Failure refusal{TransferResult::Failure::None, QString()};
    int redirects = 0;
    int retries = 0;
    QByteArray contentType;

    QNetworkReply *reply = nullptr;
    TransferWatch watch;
    QTimer pause;
    QTimer progressPace;
    bool progressUntold = false;

    qint64 written = 0;       // bytes in the part file
    PartRecord record;        // what the first answer said of the file
    bool resumable = false;   // the server takes "Range: bytes=N-"
    bool rangeAsked = false;  // the current request asked for a range from written
    bool answered = false;    // the current reply's head has arrived
    bool bodyWanted = false;  // the current reply's body is the download
    bool lengthKnown = false; // the current reply announced where its body ends
    qint64 answerStart = 0;   // where the current reply's body begins in the file
    qint64 expectedEnd = -1;  // where it must end; -1 when the server does not say
    qint64 fileEnd = -1;      // the whole file's size; -1 when the server does not say
};
