#pragma once

#include "DownloadInfoBox.h"
#include "DownloadJob.h"

#include <QList>
#include <QObject>

class DownloadJobs;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The Download tab's list: one entry per job, newest at the bottom, with a line between
// entries. An entry shows what its job tells it, outlives the job, and offers what can be
// done with its file and link, Retry included.
class DownloadList : public QObject {
    Q_OBJECT

public:
    // The entries come after tabBefore in the Tab order.
    DownloadList(QScrollArea &scrollArea, DownloadJobs &jobs, QWidget *tabBefore, QObject *parent);

    // Adds the job's entry and has it follow the job to its end.
    void show(DownloadJob &job);
    // Removes every finished entry and the line next to it.
    void removeFinished();

signals:
    // An entry's job has ended.
    void jobEnded(const QString &name, JobState state);
    // How many jobs run, and their progress together in percent (-1 when unknown).
    void summaryChanged(int running, int percent);

private:
    struct Entry {
        DownloadInfoBox *box;
        DownloadJob::Request request;
        // The file the job wrote, or was writing when it ended.
        QString file;
        bool running = false;
        qint64 received = 0;
        qint64 total = -1;
    };

    Entry *entryOf(const DownloadInfoBox *box);
    void follow(DownloadInfoBox *box, DownloadJob &job);
    void act(DownloadInfoBox *box, DownloadInfoBox::Action action);
    void retry(Entry &entry);
    // Takes a finished entry and its line out of the list; false for any other.
    bool detach(DownloadInfoBox *box);
    void appendEntry(DownloadInfoBox *box);
    void fitListToEntries();
    void summarize();

    QScrollArea &scrollArea;
    DownloadJobs &jobs;
    QWidget *tabBefore;
    QWidget *listWidget;
    QVBoxLayout *listLayout;
    // Oldest first, as the list shows them.
    QList<Entry> entries;
};
