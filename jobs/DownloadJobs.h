#pragma once

#include "DownloadJob.h"

#include <QList>
#include <QObject>

class Downloader;

// Every download job, running or waiting its turn: at most limit() run at once, never more
// than there are download slots, so that every stage of every job finds a slot; the rest
// wait in the order they came and start as running ones end. A job is deleted once it has
// ended.
class DownloadJobs : public QObject {
    Q_OBJECT

public:
    DownloadJobs(Downloader &downloader, QObject *parent);

    // The new job, started at once when a place is free, else Waiting.
    DownloadJob *start(const DownloadJob::Request &request);
    // How many may run at once, kept between 1 and the number of download slots.
    void setLimit(int limit);
    int limit() const { return limit_; }
    // Started and not ended.
    int running() const { return running_; }
    // Running or waiting.
    int unfinished() const { return running_ + int(waiting.size()); }

private:
    void startWaiting();
    void ended(DownloadJob *job);

    Downloader &downloader;
    int limit_;
    int running_ = 0;
    QList<DownloadJob *> waiting;
};
