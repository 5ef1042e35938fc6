#include "Downloader.h"

#include <algorithm>

Downloader::Downloader() {
    // Redirects are followed by the transfer, so that every hop is checked.
    for (Slot &slot : perSlot)
        slot.manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Downloader::~Downloader() {
    // Before the managers go: a transfer aborts its reply on the way out.
    for (Slot &slot : perSlot)
        delete slot.transfer;
}

Transfer *Downloader::startDownload(const QUrl &url, const QString &target,
                                    const HttpHeaders &headers, Transfer::PartPolicy policy,
                                    const PiecePlan &pieces) {
    const auto free = std::find_if(perSlot.begin(), perSlot.end(),
                                   [](const Slot &slot) { return !slot.transfer; });
    if (free == perSlot.end())
        return nullptr;
    auto *transfer =
        new Transfer(free->manager, url, target, headers, pieces, limits, policy, this);
    free->transfer = transfer;
    // Connected first, so the slot is free again when the caller hears of the end and
    // starts its next stage from there.
    connect(transfer, &Transfer::finished, this, [slot = &*free, transfer] {
        slot->transfer = nullptr;
        transfer->deleteLater();
    });
    transfer->start();
    return transfer;
}

int Downloader::busySlots() const {
    return int(std::count_if(perSlot.begin(), perSlot.end(),
                             [](const Slot &slot) { return bool(slot.transfer); }));
}

void Downloader::setTransferTimeout(int ms) {
    limits.timeoutMs = ms;
}

void Downloader::setTransferClock(TransferClock *clock) {
    limits.clock = clock;
}

void Downloader::setRetryPauses(int firstMs, int longestMs) {
    limits.retryPlan = RetryPlan(firstMs, longestMs);
}

std::unique_ptr<MemoryFetch> Downloader::fetchIntoMemory(const QUrl &url, qint64 maxBytes) {
    return std::make_unique<MemoryFetch>(smallBodies, url, maxBytes, memoryFetchTimeLimitMs);
}

void Downloader::setMemoryFetchTimeLimit(int ms) {
    memoryFetchTimeLimitMs = ms;
}
