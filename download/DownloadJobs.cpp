/*
 * Starts download jobs only while fewer of them run than Downloader has slots, and counts each one
 * until its ended signal, when it is deleted later.
 */
#include "DownloadJobs.h"

#include "Downloader.h"

DownloadJobs::DownloadJobs(Downloader &downloader, QObject *parent)
    : QObject(parent), downloader(downloader) {}

DownloadJob *DownloadJobs::start(const DownloadJob::Request &request) {
    if (running_ >= Downloader::slotCount)
        return nullptr;
    auto *job = new DownloadJob(downloader, request, this);
    connect(job, &DownloadJob::ended, this, [this, job] {
        --running_;
        job->deleteLater();
    });
    ++running_;
    if (job->start())
        return job;
    --running_;
    delete job;
    return nullptr;
}
