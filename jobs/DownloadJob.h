#pragma once

#include "ExtractorRun.h"
#include "FormatChoice.h"
#include "JobState.h"
#include "MemoryFetch.h"
#include "MusicConversion.h"
#include "MusicTags.h"
#include "PiecePlan.h"
#include "StreamCompleteness.h"
#include "TransferResult.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class BackgroundConversion;
class Downloader;
class Transfer;

// One press of the download button, from link to file: the link resolved (by the extractor
// program, or the service's information page), the stream it names and, for music, the
// conversion. It runs its stages itself and tells its progress and its single end by
// signals; it knows nothing of the window.
class DownloadJob : public QObject {
    Q_OBJECT

public:
    struct Request {
        // The link as the user gave it.
        QString link;
        // The service's information request for the link, used when the extractor does not
        // resolve it.
        QUrl pageUrl;
        // Names the job until the video's title is known; a title with no name in it too.
        QString videoId;
        // Empty or ending in a separator.
        QString outputDir;
        bool getvideo = false;
        std::optional<MusicCut> cut;
        bool dokeepvid = false;
    };

    DownloadJob(Downloader &downloader, const Request &request, QObject *parent);
    ~DownloadJob() override;

    // False when no download slot is free; the job still waits then.
    bool start();
    // Ends the job as cancelled, unless it has ended already; a waiting job never starts.
    void cancel();

    JobState state() const { return state_; }
    const Request &requested() const { return request; }
    // What the job is called now: the video's identifier, then the path of its file, at the
    // end the path of the file it wrote.
    const QString &name() const { return name_; }

signals:
    void named(const QString &name);
    // A stage has begun (FindingVideo, PageDownload, Downloading, Converting).
    void stageBegun(JobState state);
    void progress(qint64 received, qint64 total);
    void retrying(const QString &reason, int attempt, int pauseMs);
    // The link is resolved or given up on, whatever came of it.
    void pageEnded();
    // The single end; for Done, reason tells only what was left out (the cover art).
    void ended(JobState state, const QString &reason);

private:
    // What the stream stage needs, from whichever resolver gave it.
    struct Stream {
        QUrl url;
        HttpHeaders headers;
        qint64 pieceBytes; // fetched in Range pieces of this size; 0: in one request
        QString title;     // cleaned for a file name; may be empty
        MusicTags tags;
        QUrl cover; // a picture for the music file; empty for none
        // Headers the resolver was given but does not send.
        QList<QByteArray> droppedHeaders;
        // What the resolver said of the stream's size and duration.
        StreamCompleteness::Expected expected;
    };

    void findVideo();
    void videoFound(const ExtractorResult &result);
    bool download(const QUrl &url, const QString &target, JobState stage,
                  const HttpHeaders &headers = HttpHeaders(),
                  const PiecePlan &pieces = PiecePlan());
    void transferEnded(const TransferResult &result);
    void pageSaved(const QString &pagePath);
    void fetchStream(const Stream &stream);
    void streamSaved(const TransferResult &result);
    // Fetches the cover picture into tags, then converts; a cover that fails never fails
    // the job, it is only told.
    void fetchCover(const QString &video);
    void coverEnded(const QString &video, const MemoryFetch::Result &result);
    void convert(const QString &video, const QString &note = QString());
    void converted(const QString &video, const QString &note, const MusicConversion &conversion);
    void rename(const QString &name);
    void end(JobState state, const QString &reason = QString());

    Downloader &downloader;
    const Request request;
    const bool byExtractor;
    JobState state_ = JobState::Waiting;
    QString name_;
    std::unique_ptr<ExtractorRun> extractor;
    QPointer<Transfer> transfer;
    std::unique_ptr<MemoryFetch> coverFetch;
    BackgroundConversion *conversion;
    MusicTags tags;
    QUrl cover;
    StreamCompleteness::Expected expected;
    // Told with the job's end: what the request left out.
    QString requestNote;
    // A signed link may expire before it is fetched: the extractor is asked once more.
    bool askedAgain = false;
    // The page download was stopped for its size rather than by the user.
    bool pageTooLarge = false;
};
