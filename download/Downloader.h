#ifndef CLIPWREN_DOWNLOADER_H
#define CLIPWREN_DOWNLOADER_H

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

// Runs up to ten HTTP(S) downloads at once, one per numbered slot, and streams each body
// straight into a QFile supplied by the caller. Slot N (1..10) in a member name serves slot
// index N - 1. Every download that gets a slot ends with exactly one dlfinitN; the slot stays
// busy until the receiver calls freeslot.
//
// cstate: the caller's stage code; reported +1 on success, 4 when cancelled, -1 when failed.
class Downloader : public QObject {
    Q_OBJECT

public:
    static constexpr int maxRedirects = 20;
    static constexpr int defaultTransferTimeoutMs = 60000;

    Downloader();
    ~Downloader() override;

    // Opens localfile for writing (truncating it), takes the lowest free slot, emits
    // criticaldone and sends the GET. False, with nothing changed, when all slots are busy or
    // the file cannot be opened.
    bool startDownload(QUrl url, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                       int starttime, int endtime, int cstate);
    void freeslot(int slot);
    // Why the slot's download ended as it did, in a few words for the user ("HTTP 404 Not
    // Found", "timed out", "disk full"); empty after a success. Valid from the slot's dlfinitN
    // until freeslot.
    QString reason(int slot) const;

    // A transfer that receives nothing for this long fails. Applies to requests sent later.
    void setTransferTimeout(int ms);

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

    struct Doors;
    static const Doors &doors(int slot);

    void cancelDownload(int slot);
    void downloaddone(int slot);
    void downloadwrite(int slot);
    void downloadprogr(int slot, qint64 bytesRead, qint64 totalBytes);

    void send(int slot);
    void reportLater(int slot);
    void release(int slot);
    void discard(int slot, int code, const QString &why);
    void report(int slot, int code);

    QNetworkAccessManager manager;
    int running = 0;
    QNetworkReply *replies[slotCount] = {};
    // Guarded: a caller that deletes its file early must not leave the slot pointing at it.
    QPointer<QFile> files[slotCount];
    QUrl urls[slotCount];
    bool cancel[slotCount] = {};
    bool busy[slotCount] = {};
    int maxdownloads = slotCount;
    bool getvideo[slotCount] = {};
    bool docut[slotCount] = {};
    bool dokeepvid[slotCount] = {};
    int starttime[slotCount] = {};
    int endtime[slotCount] = {};
    int cstate[slotCount] = {};
    int redirects[slotCount] = {};
    QString reasons[slotCount];
    int transferTimeoutMs = defaultTransferTimeoutMs;
};

#endif
