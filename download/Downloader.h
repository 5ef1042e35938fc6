#ifndef CLIPWREN_DOWNLOADER_H
#define CLIPWREN_DOWNLOADER_H

#include "RetryPlan.h"
#include "TransferWatch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

// Runs up to ten HTTP(S) downloads at once, one per numbered slot, and streams each body
// into a QFile supplied by the caller. Slot N (1..10) in a member name serves slot index
// N - 1. Every download that gets a slot ends with exactly one dlfinitN; the slot stays busy
// until the receiver calls freeslot.
//
// While it runs, a download is written to its part file (the caller's name + ".part"), and
// only a complete one takes its final name: on success the caller's QFile names the finished
// file, which is the caller's name or, when that was taken meanwhile, the next free "(n)" one.
// After a failure or a cancel the part file is gone.
//
// A transfer that fails on the way (reset, cut short, stalled, too slow, 5xx, 408, 429) is tried
// again in the same slot up to three times, resumed where the server allows it.
class Downloader : public QObject {
    Q_OBJECT

public:
    // The stage codes (cstate) that travel with a download, with the numbers the receiver sees.
    enum class Stage : int {
        Page = 0,        // started: the information page
        Stream = 1,      // started: the video stream
        PageSaved = 1,   // reported: the page is complete
        StreamSaved = 2, // reported: the stream is complete
        Cancelled = 4,
        Failed = -1,
    };

    static constexpr int maxRedirects = 20;
    static constexpr int defaultTransferTimeoutMs = 60000;
    // Less than this over a whole transfer timeout fails the transfer as too slow.
    static constexpr qint64 minBytesPerTimeout = 1024;
    static constexpr int defaultFirstRetryPauseMs = 1000;
    static constexpr int defaultLongestRetryPauseMs = 30000;

    Downloader();
    ~Downloader() override;

    // Takes the lowest free slot, creates the part file, emits criticaldone and sends the GET.
    // False, with nothing changed, only when all slots are busy; a part file that cannot be
    // created is reported like any failure.
    bool startDownload(QUrl url, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                       int starttime, int endtime, int cstate);
    // Ends the slot's tenure; a download still running there is dropped without a report.
    void freeslot(int slot);
    // Why the slot's download ended as it did, in a few words for the user ("HTTP 404 Not
    // Found", "timed out", "disk full"); empty after a success. Valid from the slot's dlfinitN
    // until freeslot, and during a retry pause.
    QString reason(int slot) const;
    // The media type the server gave the slot's download ("video/mp4", "text/html"), without
    // parameters and in lower case; empty when it gave none. Valid like reason().
    QByteArray contentType(int slot) const;

    // The span over which a transfer must move minBytesPerTimeout. Applies to later requests.
    void setTransferTimeout(int ms);
    // The pause before the first retry (doubling after) and the longest pause, also for a
    // server's Retry-After.
    void setRetryPauses(int firstMs, int longestMs);

    // Only http and https are fetched, and a redirect never leaves https for http.
    static bool mayFetch(const QUrl &url);
    static bool mayRedirect(const QUrl &from, const QUrl &to);

signals:
    void dlfinit1(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit2(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit3(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit4(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit5(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit6(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit7(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit8(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit9(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                  int starttime, int endtime, int cstate, int slot);
    void dlfinit10(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                   int starttime, int endtime, int cstate, int slot);
    void dlprogress1(qint64 bytesRead, qint64 totalBytes);
    void dlprogress2(qint64 bytesRead, qint64 totalBytes);
    void dlprogress3(qint64 bytesRead, qint64 totalBytes);
    void dlprogress4(qint64 bytesRead, qint64 totalBytes);
    void dlprogress5(qint64 bytesRead, qint64 totalBytes);
    void dlprogress6(qint64 bytesRead, qint64 totalBytes);
    void dlprogress7(qint64 bytesRead, qint64 totalBytes);
    void dlprogress8(qint64 bytesRead, qint64 totalBytes);
    void dlprogress9(qint64 bytesRead, qint64 totalBytes);
    void dlprogress10(qint64 bytesRead, qint64 totalBytes);
    void criticaldone(QString title, int downloadslotindex);
    // The slot's transfer failed and is tried again after pauseMs; reason(slot) says why.
    // attempt counts the retries, from 1.
    void retrying(int slot, int attempt, int pauseMs);

private slots:
    void cancelDownload1() { cancelDownload(0); }
    void cancelDownload2() { cancelDownload(1); }
    void cancelDownload3() { cancelDownload(2); }
    void cancelDownload4() { cancelDownload(3); }
    void cancelDownload5() { cancelDownload(4); }
    void cancelDownload6() { cancelDownload(5); }
    void cancelDownload7() { cancelDownload(6); }
    void cancelDownload8() { cancelDownload(7); }
    void cancelDownload9() { cancelDownload(8); }
    void cancelDownload10() { cancelDownload(9); }
    void downloaddone1() { downloaddone(0); }
    void downloaddone2() { downloaddone(1); }
    void downloaddone3() { downloaddone(2); }
    void downloaddone4() { downloaddone(3); }
    void downloaddone5() { downloaddone(4); }
    void downloaddone6() { downloaddone(5); }
    void downloaddone7() { downloaddone(6); }
    void downloaddone8() { downloaddone(7); }
    void downloaddone9() { downloaddone(8); }
    void downloaddone10() { downloaddone(9); }
    void downloadwrite1() { downloadwrite(0); }
    void downloadwrite2() { downloadwrite(1); }
    void downloadwrite3() { downloadwrite(2); }
    void downloadwrite4() { downloadwrite(3); }
    void downloadwrite5() { downloadwrite(4); }
    void downloadwrite6() { downloadwrite(5); }
    void downloadwrite7() { downloadwrite(6); }
    void downloadwrite8() { downloadwrite(7); }
    void downloadwrite9() { downloadwrite(8); }
    void downloadwrite10() { downloadwrite(9); }
    void downloadprogr1(qint64 r, qint64 t) { downloadprogr(0, r, t); }
    void downloadprogr2(qint64 r, qint64 t) { downloadprogr(1, r, t); }
    void downloadprogr3(qint64 r, qint64 t) { downloadprogr(2, r, t); }
    void downloadprogr4(qint64 r, qint64 t) { downloadprogr(3, r, t); }
    void downloadprogr5(qint64 r, qint64 t) { downloadprogr(4, r, t); }
    void downloadprogr6(qint64 r, qint64 t) { downloadprogr(5, r, t); }
    void downloadprogr7(qint64 r, qint64 t) { downloadprogr(6, r, t); }
    void downloadprogr8(qint64 r, qint64 t) { downloadprogr(7, r, t); }
    void downloadprogr9(qint64 r, qint64 t) { downloadprogr(8, r, t); }
    void downloadprogr10(qint64 r, qint64 t) { downloadprogr(9, r, t); }

public slots:
    // Cancels the slot's download at once; it is reported with cstate 4.
    void cancelslot(int slot);

private:
    static constexpr int slotCount = 10;

    enum class Phase {
        Free,
        Pending,      // a report waits in the event loop (refused URL, cancel before the GET)
        Transferring, // a reply is in flight
        Pausing,      // waiting to retry
        Reported,     // dlfinitN emitted; waits for freeslot
    };

    // One failed attempt: what to tell the user and whether another attempt may help.
    struct Failure {
        QString reason;
        bool retryable = false;
        QByteArray retryAfter;
    };

    // The job context handed back untouched in dlfinitN.
    struct Job {
        bool getvideo = false;
        bool docut = false;
        bool dokeepvid = false;
        int starttime = 0;
        int endtime = 0;
        int cstate = 0;
    };

    // Everything one slot knows about its download.
    struct Slot {
        Phase phase = Phase::Free;
        quint64 tenure = 0; // counts the slot's downloads, so late events find their own
        Job job;
        // Guarded: a caller may delete its file while the download runs.
        QPointer<QFile> file;
        QString finalName;
        QString partName;
        bool partCreated = false;
        QUrl url;
        bool cancel = false;
        int redirects = 0;
        int retries = 0;
        QString reason;
        QByteArray contentType;

        QNetworkAccessManager manager; // its own connections: no waiting behind other slots
        QNetworkReply *reply = nullptr;
        std::unique_ptr<TransferWatch> watch;
        QTimer pause;

        qint64 written = 0;      // bytes in the part file
        bool resumable = false;  // the server takes "Range: bytes=N-"
        bool rangeAsked = false; // the current request asked for the rest from written
        bool answered = false;   // the current reply's head has arrived
        bool bodyWanted = false; // the current reply's body is the download
        qint64 answerStart = 0;  // where the current reply's body begins in the file
        qint64 expectedEnd = -1; // where it must end; -1 when the server does not say
    };

    struct Doors;
    static const Doors &doors(int slot);

    void cancelDownload(int slot);
    void downloaddone(int slot);
    void downloadwrite(int slot);
    void downloadprogr(int slot, qint64 bytesRead, qint64 totalBytes);

    bool announce(int slot);
    void send(int slot);
    bool restartFile(int slot);
    void answer(int slot);
    bool drain(int slot);
    void redirect(int slot, const QUrl &target);
    void complete(int slot);
    void attemptFailed(int slot, const Failure &failure);
    Failure replyFailure(int slot) const;
    void reportLater(int slot);
    void release(int slot);
    void removePart(int slot);
    void fail(int slot, const QString &why);
    void finishCancelled(int slot);
    void report(int slot, int code);

    Slot perSlot[slotCount];
    int running = 0;
    int transferTimeoutMs = defaultTransferTimeoutMs;
    RetryPlan retryPlan{defaultFirstRetryPauseMs, defaultLongestRetryPauseMs};
};

#endif
