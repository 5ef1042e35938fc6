#pragma once

#include "DownloadInfoBox.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <array>
#include <memory>
#include <vector>

class Downloader;
class QFile;
class QScrollArea;
class QVBoxLayout;

// The Download tab's jobs: each runs the information page, the stream and, for music, the
// conversion, and shows itself as one entry of the download list. Owns the entries and the
// lines between them, which slot each running job has, and every job's target file.
class DownloadJobs : public QObject {
    Q_OBJECT

public:
    // What one press of the download button asks for.
    struct Request {
        QUrl pageUrl;
        // Names the job until its page tells the title; a title with no name in it too.
        QString videoId;
        // Empty or ending in a separator.
        QString outputDir;
        bool getvideo = false;
        bool docut = false;
        bool dokeepvid = false;
        int starttime = 0;
        int endtime = 0;
    };

    enum class Start { Started, AllSlotsBusy };

    // The list is shown inside `list`; the jobs download through `downloader`, whose
    // reports the window passes on to the operations below.
    DownloadJobs(Downloader &downloader, QScrollArea &list, QObject *parent);
    ~DownloadJobs() override;

    Start start(const Request &request);
    // Removes every finished entry and the line next to it.
    void removeFinished();

    // The Downloader's reports, as the window receives them.
    void slotGiven(const QString &fileName, int slot);
    void progress(int slot, qint64 bytesRead, qint64 totalBytes);
    void outcome(QFile *localfile, int cstate, int slot);
    void retrying(int slot, int attempt, int pauseMs);
    void cancel(int slot);

signals:
    // A job's information page is done with, whatever came of it.
    void pageEnded();

private:
    enum class Stage { Page, Stream, Converting };
    struct Job;
    using State = DownloadInfoBox::State;

    void pageSaved(Job &job);
    void streamSaved(Job &job, const QByteArray &contentType);
    void convert(Job &job, const QString &video);
    // Shows the job's end on its entry and forgets the job.
    void end(Job &job, State state, const QString &reason = QString());
    void appendEntry(DownloadInfoBox *entry);
    void fitListToEntries();

    Downloader &downloader;
    QScrollArea &scrollArea;
    QWidget *listWidget;
    QVBoxLayout *listLayout;
    // Oldest first, as the list shows them.
    QList<DownloadInfoBox *> entries;
    std::vector<std::unique_ptr<Job>> jobs;
    std::array<Job *, 10> bySlot{};
};
