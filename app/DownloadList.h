#pragma once

#include <QList>
#include <QObject>

class DownloadInfoBox;
class DownloadJob;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The Download tab's list: one entry per job, newest at the bottom, with a line between
// entries. An entry shows what its job tells it and outlives the job.
class DownloadList : public QObject {
    Q_OBJECT

public:
    DownloadList(QScrollArea &scrollArea, QObject *parent);

    // Adds the job's entry and has it follow the job to its end.
    void show(DownloadJob &job);
    // Removes every finished entry and the line next to it.
    void removeFinished();

private:
    void appendEntry(DownloadInfoBox *entry);
    void fitListToEntries();

    QScrollArea &scrollArea;
    QWidget *listWidget;
    QVBoxLayout *listLayout;
    // Oldest first, as the list shows them.
    QList<DownloadInfoBox *> entries;
};
