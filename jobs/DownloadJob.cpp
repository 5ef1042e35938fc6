/*
 * Drives one download through its stages by chaining callbacks. start goes either to the extractor
 * run or to fetching the information page; both lead to fetchStream. The stream's transfer ends in
 * streamSaved, and music goes on through an optional cover fetch to the background conversion.
 * cancel passes to whichever of extractor, coverFetch or transfer is live. Each path finishes in
 * end(), which emits ended with the reason and any note about dropped headers.
 */
#include "DownloadJob.h"

#include "ArtistTitle.h"
#include "BackgroundConversion.h"
#include "ConverterMessages.h"
#include "CoverPicture.h"
#include "Downloader.h"
#include "ExtractorLocator.h"
#include "FileNameHelper.h"
#include "InfoPageParser.h"
#include "MediaPath.h"
#include "PartFile.h"
#include "ServerText.h"
#include "StreamCheck.h"
#include "StreamCompleteness.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Uses the same context "Tolvik" as the QT_TRANSLATE_NOOP marks below, so the marked texts are
// found at run time.
QString text(const char *source) {
    return QCoreApplication::translate("Tolvik", source);
}

} // namespace

// Whether the extractor resolves the link is fixed once here; such a job never downloads the
// information page.
DownloadJob::DownloadJob(Downloader &downloader, const Request &request, QObject *parent)
    : QObject(parent), downloader(downloader), request(request),
      byExtractor(ExtractorLocator::resolverFor(request.link) ==
                  ExtractorLocator::Resolver::Extractor),
      // A waiting job is shown by what the user gave.
      name_(request.videoId.isEmpty() ? request.link : request.videoId),
      conversion(new BackgroundConversion(this)) {}

DownloadJob::~DownloadJob() = default;

// The extractor path always reports true, as it asks the downloader for nothing yet. Only the page
// download can fail to get a slot.
bool DownloadJob::start() {
    if (byExtractor) {
        findVideo();
        return true;
    }
    QString pagePath = request.outputDir + QLatin1String("data.txt");
    FileNameHelper().makeOutputName(pagePath, false);
    return download(request.pageUrl, pagePath, JobState::PageDownload);
}

// Only a waiting job ends here at once. A running stage is cancelled, and its own end then leads
// to end(Cancelled). While converting, none of the three objects is held, so the cancel has no
// effect.
void DownloadJob::cancel() {
    if (state_ == JobState::Waiting)
        end(JobState::Cancelled);
    else if (extractor)
        extractor->cancel();
    else if (coverFetch)
        coverFetch->cancel();
    else if (transfer)
        transfer->cancel();
}

void DownloadJob::findVideo() {
    state_ = JobState::FindingVideo;
    rename(request.videoId.isEmpty() ? request.link : request.videoId);
    emit stageBegun(state_);
    extractor = std::make_unique<ExtractorRun>(ExtractorLocator::program(), request.link,
                                               request.extractorArguments);
    connect(extractor.get(), &ExtractorRun::finished, this, &DownloadJob::videoFound);
    // The run's finished signal leads to videoFound, which also disposes of the run.
    extractor->start();
}

void DownloadJob::videoFound(const ExtractorResult &result) {
    // Deleted later: this runs inside the run's own signal.
    extractor.release()->deleteLater();
    // On the extractor path the link counts as resolved here, as the page download's end does on
    // the other path.
    emit pageEnded();
    using Status = ExtractorResult::Status;
    if (result.status == Status::Cancelled) {
        end(JobState::Cancelled);
        return;
    }
    if (result.status == Status::Failed) {
        errorDetails_ = result.details;
        end(JobState::ErrorDownloading, result.reason);
        return;
    }
    const FormatChoice::Chosen chosen =
        FormatChoice::choose(result.info.formats, request.getvideo ? FormatChoice::Purpose::Video
                                                                   : FormatChoice::Purpose::Music);
    QString title = result.info.title;
    InfoPageParser().cleanTitle(title);
    // A job with no usable format still takes the video's title when one came, so the user sees
    // which video it was.
    if (!chosen.found) {
        if (!title.isEmpty())
            rename(title);
        end(JobState::NoLinksFound, chosen.reason);
        return;
    }
    // wholeVideo is true when music was asked for but the chosen format is not audio-only;
    // converted tells the user so.
    fetchStream({chosen.url,
                 chosen.headers,
                 chosen.chunkSize,
                 title,
                 result.info.tags(),
                 CoverPicture::choose(result.info.thumbnails),
                 !request.getvideo && !chosen.audioOnly,
                 chosen.droppedHeaders,
                 {chosen.fileSize, result.info.duration}});
}

// Returns false with nothing changed when the downloader gives no transfer. Otherwise it sets the
// stage, renames, and connects the transfer's signals. The page stage is named by the video
// identifier, a stream stage by its target path.
bool DownloadJob::download(const QUrl &url, const QString &target, JobState stage,
                           const HttpHeaders &headers, const PiecePlan &pieces) {
    // A page is fetched anew each time; a stream cut on the network is kept for a retry.
    transfer = downloader.startDownload(url, target, headers,
                                        stage == JobState::PageDownload
                                            ? Transfer::PartPolicy::Discard
                                            : Transfer::PartPolicy::KeepForResume,
                                        pieces);
    if (!transfer)
        return false;
    state_ = stage;
    rename(stage == JobState::PageDownload ? request.videoId : target);
    emit stageBegun(stage);
    connect(transfer, &Transfer::progress, this, [this](qint64 received, qint64 total) {
        emit progress(received, total);
        const qint64 limit = InfoPageParser::maxPageBytes;
        // Either the bytes received or the announced total above the limit stops a page, so an
        // announced size stops it at the first report that carries it. pageTooLarge makes sure
        // cancel is called only once and turns the cancelled end into a size error.
        if (state_ == JobState::PageDownload && !pageTooLarge &&
            (received > limit || total > limit)) {
            // Stop writing an answer that cannot be a real page; its end ends the job.
            pageTooLarge = true;
            transfer->cancel();
        }
    });
    connect(transfer, &Transfer::retrying, this,
            [this](int attempt, int pauseMs, const QString &reason) {
                emit retrying(reason, attempt, pauseMs);
            });
    connect(transfer, &Transfer::finished, this, &DownloadJob::transferEnded);
    return true;
}

void DownloadJob::transferEnded(const TransferResult &result) {
    // Cleared before the handlers, since pageSaved may start the stream's transfer in this same
    // pointer.
    transfer = nullptr;
    const bool page = state_ == JobState::PageDownload;
    if (page)
        emit pageEnded();
    using Status = TransferResult::Status;
    if (result.status == Status::Saved) {
        if (page)
            pageSaved(result.path);
        else
            streamSaved(result);
    } else if (pageTooLarge) {
        end(JobState::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "The information page is larger than 8 MB")));
    } else if (result.status == Status::Cancelled) {
        end(JobState::Cancelled);
    } else if (page && request.videoId.isEmpty()) {
        end(JobState::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "The link names no video")));
    } else {
        end(JobState::ErrorDownloading, result.reason);
    }
}

void DownloadJob::pageSaved(const QString &pagePath) {
    const InfoPage page = InfoPageParser().read(pagePath);
    // The page file is removed right after reading, whatever it held.
    QFile::remove(pagePath);
    if (page.outcome == InfoPage::Outcome::TooLarge) {
        end(JobState::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "The information page is larger than 8 MB")));
        return;
    }
    if (page.outcome == InfoPage::Outcome::Unreadable) {
        end(JobState::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "The information page cannot be read")));
        return;
    }

    const QString link = request.getvideo ? page.videoLink : page.musicLink;
    if (link.isEmpty()) {
        if (!page.title.isEmpty())
            rename(page.title);
        QString why = page.refusal;
        if (why.isEmpty())
            why = request.getvideo
                      ? text(QT_TRANSLATE_NOOP("Tolvik", "The page offers no video stream"))
                      : text(QT_TRANSLATE_NOOP("Tolvik", "The page offers no stream for music"));
        end(JobState::NoLinksFound, why);
        return;
    }

    // The page path brings no headers, pieces, tags or expected sizes. Its empty cover URL is
    // invalid, so streamSaved goes straight to conversion, and wholeVideo stays false.
    fetchStream({QUrl::fromEncoded(link.toUtf8()),
                 HttpHeaders(),
                 0,
                 page.title,
                 MusicTags(),
                 QUrl(),
                 false,
                 {},
                 {}});
}

void DownloadJob::fetchStream(const Stream &stream) {
    // The identifier names the file when the title cannot; it is cleaned like a title.
    QString id = request.videoId;
    InfoPageParser().cleanTitle(id);
    const QString path = FileNameHelper().streamFile(request.outputDir, stream.title,
                                                     id.isEmpty() ? QStringLiteral("video") : id);
    tags = stream.tags;
    // A title that names no artist is the title whole, with no artist tag beside it.
    // Dots alone make no title; the file is named after the video's identifier then.
    const bool titled = std::any_of(stream.title.cbegin(), stream.title.cend(),
                                    [](QChar c) { return c.isLetterOrNumber(); });
    // Tags from the extractor are kept as they came. The title is filled in only when both title
    // and artist are empty.
    if (titled && tags.title.empty() && tags.artist.empty() &&
        !ArtistTitle::fromFileName(QFileInfo(path).fileName().toStdString()))
        tags.title = stream.title.toStdString();
    cover = stream.cover;
    wholeVideo = stream.wholeVideo;
    expected = stream.expected;
    // The header names come from the resolver, so they go through ServerText::shown before they
    // appear in the note.
    if (!stream.droppedHeaders.isEmpty()) {
        QStringList names;
        for (const QByteArray &name : stream.droppedHeaders)
            names.append(ServerText::shown(name));
        requestNote = text(QT_TRANSLATE_NOOP("Tolvik", "Headers with control characters were "
                                                       "not sent: %1"))
                          .arg(names.join(QLatin1String(", ")));
    }
    if (!download(stream.url, PartFile::keptFor(stream.url, path), JobState::Downloading,
                  stream.headers, PiecePlan(stream.pieceBytes))) {
        // The page's slot was freed before this end was told, so only another job can have
        // taken it; the job cannot go on.
        rename(path);
        end(JobState::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "No download slot is free")));
    }
}

void DownloadJob::streamSaved(const TransferResult &result) {
    const QString &video = result.path;
    // A text answer is a web page, however its first bytes look.
    const StreamCheck::Kind kind = result.contentType.startsWith("text/")
                                       ? StreamCheck::Kind::Text
                                       : StreamCheck::ofFile(MediaPath::converterPath(video));
    // Only MP4 or FLV go on; anything else is deleted so no stray file stays in the output folder.
    if (!StreamCheck::isVideo(kind)) {
        QFile::remove(video);
        end(JobState::ErrorDownloading,
            kind == StreamCheck::Kind::Text
                ? text(QT_TRANSLATE_NOOP("Tolvik", "The service sent a text page, not the video"))
                : text(QT_TRANSLATE_NOOP("Tolvik", "The download is not an MP4 or FLV video")));
        return;
    }
    // Without an announced length a cut connection looks like the end; the file, and what
    // the extractor said of it, tell.
    if (!result.lengthKnown && !StreamCompleteness::isWhole(video, expected)) {
        QFile::remove(video);
        end(JobState::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "The download was cut short")));
        return;
    }
    // A video request ends with the file as it is. Music goes to the cover fetch when the cover
    // URL is valid and may be fetched; otherwise it goes straight to conversion with no note.
    if (request.getvideo) {
        rename(video);
        end(JobState::Done);
    } else if (cover.isValid() && Transfer::mayFetch(cover)) {
        fetchCover(video);
    } else {
        convert(video);
    }
}

void DownloadJob::fetchCover(const QString &video) {
    // The fetch is bounded by CoverPicture::maxBytes.
    coverFetch = downloader.fetchIntoMemory(cover, CoverPicture::maxBytes);
    connect(coverFetch.get(), &MemoryFetch::finished, this,
            [this, video](const MemoryFetch::Result &result) { coverEnded(video, result); });
    coverFetch->start();
}

void DownloadJob::coverEnded(const QString &video, const MemoryFetch::Result &result) {
    // Deleted later: this runs inside the fetch's own signal.
    coverFetch.release()->deleteLater();
    // Each reason goes through text() here, since QT_TRANSLATE_NOOP only marks it for translation.
    const auto noCover = [this, video](const char *why) {
        convert(video, text(QT_TRANSLATE_NOOP("Tolvik", "The music file has no cover art: %1"))
                           .arg(text(why)));
    };
    switch (result.outcome) {
    case MemoryFetch::Outcome::Cancelled:
        // The stream stays: it is all the user has of this job.
        end(JobState::Cancelled);
        return;
    case MemoryFetch::Outcome::TooLarge:
        noCover(QT_TRANSLATE_NOOP("Tolvik", "the picture is larger than 16 MB"));
        return;
    case MemoryFetch::Outcome::TimedOut:
        noCover(QT_TRANSLATE_NOOP("Tolvik", "the picture took too long to arrive"));
        return;
    case MemoryFetch::Outcome::Failed:
        // A failed fetch's reason comes from the network, already worded, so it skips noCover's
        // translation.
        convert(video, text(QT_TRANSLATE_NOOP("Tolvik", "The music file has no cover art: %1"))
                           .arg(result.reason));
        return;
    case MemoryFetch::Outcome::Fetched:
        break;
    }
    CoverPicture made = CoverPicture::fromBytes(result.bytes);
    using Outcome = CoverPicture::Outcome;
    switch (made.outcome) {
    case Outcome::Usable:
        // The cover bytes move into the job's tags, which convert hands to the worker as a copy.
        tags.cover = std::move(made.data);
        tags.coverKind = made.kind;
        convert(video);
        return;
    case Outcome::NotAPicture:
        noCover(QT_TRANSLATE_NOOP("Tolvik", "the picture is not JPEG, PNG or WebP"));
        return;
    case Outcome::NoWebpSupport:
        noCover(QT_TRANSLATE_NOOP("Tolvik", "the picture is WebP, and Qt's WebP image plugin is "
                                            "not installed (qt6-image-formats-plugins)"));
        return;
    case Outcome::Unreadable:
        noCover(QT_TRANSLATE_NOOP("Tolvik", "the WebP picture cannot be read"));
        return;
    }
}

void DownloadJob::convert(const QString &video, const QString &note) {
    state_ = JobState::Converting;
    emit stageBegun(JobState::Converting);
    // A single-shot connection lets each convert connect with its own video and note, without an
    // earlier lambda firing again.
    connect(
        conversion, &BackgroundConversion::finished, this,
        [this, video, note](const MusicConversion &done) { converted(video, note, done); },
        Qt::SingleShotConnection);
    conversion->start(InputKind::Mp4, video, request.cut, tags);
}

void DownloadJob::converted(const QString &video, const QString &note,
                            const MusicConversion &conversion) {
    if (!conversion.succeeded()) {
        // The video stays: it is all the user has of this job.
        end(JobState::ErrorConverting, ConverterMessages::outcome(conversion));
        return;
    }
    // The video is removed only after a successful conversion, and only when the user did not ask
    // to keep it.
    if (!request.dokeepvid)
        QFile::remove(video);
    // At the end the job is named after the music file it wrote.
    rename(MediaPath::fromConverterPath(conversion.outputPath()));
    QStringList notes;
    if (wholeVideo)
        notes << text(QT_TRANSLATE_NOOP("Tolvik", "The site offers no audio-only stream: the "
                                                  "whole video was downloaded for the music"));
    if (!note.isEmpty())
        notes << note;
    // With wholeVideo and a cover note, the reason is the two notes joined by ". ". end then adds
    // any header note after "; ".
    end(JobState::Done, notes.join(QStringLiteral(". ")));
}

void DownloadJob::rename(const QString &name) {
    // Each call is told, even when the name does not change.
    name_ = name;
    emit named(name);
}

void DownloadJob::end(JobState state, const QString &reason) {
    state_ = state;
    // reason and requestNote may each be empty; removeAll drops the empty ones. A plain Done with
    // no notes thus gives an empty reason with no stray separator. For example, "HTTP 403" plus a
    // header note reads "HTTP 403; Headers with…".
    QStringList told{reason};
    // Left-out headers may be why a server refused; a cancelled job needs no reason.
    if (state != JobState::Cancelled)
        told.append(requestNote);
    told.removeAll(QString());
    emit ended(state, told.join(QLatin1String("; ")));
}
