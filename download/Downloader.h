#ifndef CLIPWREN_DOWNLOADER_H
#define CLIPWREN_DOWNLOADER_H

#include "MemoryFetch.h"
#include "RetryPlan.h"
#include "Transfer.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <memory>

// Runs up to ten transfers at once, one per slot, each over its slot's own connections so
// that none waits behind another. A slot is busy from startDownload until its transfer's
// finished() has been delivered; the transfer is deleted after that.
class Downloader : public QObject {
    Q_OBJECT

public:
    static constexpr int slotCount = 10;
    // A stall fails within about two minutes over all four attempts.
    static constexpr int defaultTransferTimeoutMs = 25000;
    static constexpr qint64 minBytesPerTimeout = 1024;
    static constexpr int defaultFirstRetryPauseMs = 1000;
    static constexpr int defaultLongestRetryPauseMs = 30000;
    static constexpr int defaultMemoryFetchTimeLimitMs = 60000;

    Downloader();
    // Transfers still running end without a report, and their part files go with them.
    ~Downloader() override;

    // Starts downloading url into target (through target's part file) in the lowest free
    // slot, sending headers to url's host and asking for the pieces the plan says. Null, with
    // nothing changed, only when every slot is busy; any other trouble is the transfer's
    // finished(), delivered from the event loop at the earliest. A part file kept by an earlier
    // transfer of the same url into the same target is resumed: to try a failed download again,
    // start it again.
    Transfer *startDownload(const QUrl &url, const QString &target,
                            const HttpHeaders &headers = HttpHeaders(),
                            Transfer::PartPolicy policy = Transfer::PartPolicy::KeepForResume,
                            const PiecePlan &pieces = PiecePlan());
    int busySlots() const;
    // A small body of at most maxBytes, fetched into memory over connections of its own within
    // the time limit for such fetches; the caller owns it, connects and starts it.
    std::unique_ptr<MemoryFetch> fetchIntoMemory(const QUrl &url, qint64 maxBytes);

    // The span over which a transfer must move minBytesPerTimeout. Applies to later transfers.
    void setTransferTimeout(int ms);
    // The watches of later transfers check at each tick of clock, not on their own timers:
    // for a caller that drives their time itself.
    void setTransferClock(TransferClock *clock);
    // The pause before the first retry (doubling after) and the longest pause, also for a
    // server's Retry-After.
    void setRetryPauses(int firstMs, int longestMs);
    // The longest a fetch into memory may take, from its request to its last byte.
    void setMemoryFetchTimeLimit(int ms);

private:
    struct Slot {
        QNetworkAccessManager manager;
        QPointer<Transfer> transfer;
    };

    std::array<Slot, slotCount> perSlot;
    QNetworkAccessManager smallBodies;
    int memoryFetchTimeLimitMs = defaultMemoryFetchTimeLimitMs;
    Transfer::Limits limits{defaultTransferTimeoutMs, minBytesPerTimeout,
                            RetryPlan(defaultFirstRetryPauseMs, defaultLongestRetryPauseMs),
                            nullptr};
};

#endif
