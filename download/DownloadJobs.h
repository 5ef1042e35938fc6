#pragma once

#include "DownloadJob.h"

#include <QObject>

class Downloader;

// The running download jobs: at most one per download slot, so that every stage of every
// job finds a slot. A job is deleted once it has ended.
class DownloadJobs : public QObject {
    Q_OBJECT

public:
    DownloadJobs(Downloader &downloader, QObject *parent);

    // The started job, or null when as many jobs run as there are slots.
    DownloadJob *start(const DownloadJob::Request &request);
    int running() const { return running_; }

private:
    Downloader &downloader;
    int running_ = 0;
};
