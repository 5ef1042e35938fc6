#include "DownloadJobs.h"

#include "Downloader.h"

#include <algorithm>

DownloadJobs::DownloadJobs(Downloader &downloader, QObject *parent)
    : QObject(parent), downloader(downloader), limit_(Downloader::slotCount) {}

DownloadJob *DownloadJobs::start(const DownloadJob::Request &request) {
    auto *job = new DownloadJob(downloader, request, this);
    connect(job, &DownloadJob::ended, this, [this, job] { ended(job); });
    waiting.append(job);
    startWaiting();
    return job;
}

void DownloadJobs::setLimit(int limit) {
    limit_ = std::clamp(limit, 1, Downloader::slotCount);
    startWaiting();
}

void DownloadJobs::startWaiting() {
    while (running_ < limit_ && !waiting.isEmpty()) {
        DownloadJob *job = waiting.takeFirst();
        ++running_;
        if (!job->start()) {
            // A slot is still held by a transfer that is ending; the next end tries again.
            --running_;
            waiting.prepend(job);
            return;
        }
    }
}

void DownloadJobs::ended(DownloadJob *job) {
    // A job cancelled while it waited never ran.
    if (!waiting.removeOne(job))
        --running_;
    job->deleteLater();
    // Not inside the ended job's own signal: its entry hears of the end first.
    QMetaObject::invokeMethod(this, &DownloadJobs::startWaiting, Qt::QueuedConnection);
}
