#include "DownloadJobs.h"

#include "ConverterMessages.h"
#include "Downloader.h"
#include "FileNameHelper.h"
#include "InfoPageParser.h"
#include "MediaPath.h"
#include "MusicConversion.h"
#include "StreamCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Each entry takes this much of the list's height.
const int entryHeight = 120;
const int listWidth = 491;

QString text(const char *source) {
    return QCoreApplication::translate("Tolvik", source);
}

} // namespace

struct DownloadJobs::Job {
    Request request;
    Stage stage = Stage::Page;
    // The file the current download writes; the job owns it until the next stage. While it
    // is written its name is the download's part file; `target` is the name it ends with.
    std::unique_ptr<QFile> file;
    QString target;
    DownloadInfoBox *entry = nullptr;
    int slot = -1;
    // The page download was stopped for its size rather than by the user.
    bool pageTooLarge = false;
};

DownloadJobs::DownloadJobs(Downloader &downloader, QScrollArea &list, QObject *parent)
    : QObject(parent), downloader(downloader), scrollArea(list) {
    listWidget = new QWidget;
    listLayout = new QVBoxLayout(listWidget);
    scrollArea.setWidgetResizable(false);
    scrollArea.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea.setWidget(listWidget);
}

// The entries belong to the list widget; the files go with their jobs.
DownloadJobs::~DownloadJobs() = default;

DownloadJobs::Start DownloadJobs::start(const Request &request) {
    if (std::none_of(bySlot.begin(), bySlot.end(), [](const Job *job) { return !job; }))
        return Start::AllSlotsBusy;
    auto job = std::make_unique<Job>();
    job->request = request;
    QString pagePath = request.outputDir + QLatin1String("data.txt");
    FileNameHelper().makeOutputName(pagePath, false);
    job->file = std::make_unique<QFile>(pagePath);
    job->target = pagePath;
    Job &started = *jobs.emplace_back(std::move(job));
    if (downloader.startDownload(request.pageUrl, started.file.get(), request.getvideo,
                                 request.docut, request.dokeepvid, request.starttime,
                                 request.endtime, 0))
        return Start::Started;
    jobs.pop_back();
    return Start::AllSlotsBusy;
}

void DownloadJobs::slotGiven(const QString &fileName, int slot) {
    // The job is the one whose file is being downloaded: a new job, a job's next stage or a
    // download that followed a redirect into another slot.
    const auto found = std::find_if(jobs.begin(), jobs.end(), [&](const auto &job) {
        return job->file && job->target == fileName;
    });
    if (found == jobs.end() || slot < 0 || slot >= int(bySlot.size()))
        return;
    Job &job = **found;
    if (job.slot >= 0 && bySlot[job.slot] == &job)
        bySlot[job.slot] = nullptr;
    bySlot[slot] = &job;
    job.slot = slot;

    const bool page = job.stage == Stage::Page;
    const QString title = page ? job.request.videoId : fileName;
    if (job.entry) {
        job.entry->slot = slot;
        job.entry->restarttimer();
        job.entry->settitle(title);
    } else {
        job.entry = new DownloadInfoBox(listWidget, title, slot);
        connect(job.entry, &DownloadInfoBox::cancelpushed, this, &DownloadJobs::cancel,
                Qt::UniqueConnection);
        appendEntry(job.entry);
    }
    job.entry->setstate(page ? State::PageDownload : State::Downloading);
}

void DownloadJobs::progress(int slot, qint64 bytesRead, qint64 totalBytes) {
    Job *job = slot >= 0 && slot < int(bySlot.size()) ? bySlot[slot] : nullptr;
    if (!job)
        return;
    job->entry->updateprogress(bytesRead, totalBytes);
    const qint64 limit = InfoPageParser::maxPageBytes;
    if (job->stage == Stage::Page && !job->pageTooLarge &&
        (bytesRead > limit || totalBytes > limit)) {
        // Stop writing an answer that cannot be a real page; its outcome ends the job.
        job->pageTooLarge = true;
        downloader.cancelslot(slot);
    }
}

void DownloadJobs::retrying(int slot, int attempt, int pauseMs) {
    if (Job *job = slot >= 0 && slot < int(bySlot.size()) ? bySlot[slot] : nullptr)
        job->entry->showretry(downloader.reason(slot), attempt, pauseMs);
}

void DownloadJobs::cancel(int slot) {
    downloader.cancelslot(slot);
}

void DownloadJobs::outcome(QFile *localfile, int cstate, int slot) {
    if (cstate != 1 && cstate != 2 && cstate != 4 && cstate != -1)
        return;
    Job *job = slot >= 0 && slot < int(bySlot.size()) ? bySlot[slot] : nullptr;
    if (!job || job->file.get() != localfile) {
        // Not a download of these jobs: nothing to carry on with.
        downloader.freeslot(slot);
        return;
    }
    const QString reason = downloader.reason(slot);
    const QByteArray contentType = downloader.contentType(slot);
    bySlot[slot] = nullptr;
    job->slot = -1;
    downloader.freeslot(slot);
    if (job->stage == Stage::Page)
        emit pageEnded();

    if (cstate == 1) {
        pageSaved(*job);
    } else if (cstate == 2) {
        streamSaved(*job, contentType);
    } else {
        // Whatever the download left on disk goes; the Downloader may have removed it already.
        if (!job->file->fileName().isEmpty())
            job->file->remove();
        if (job->pageTooLarge)
            end(*job, State::ErrorDownloading,
                text(QT_TRANSLATE_NOOP("Tolvik", "The information page is larger than 8 MB")));
        else if (cstate == 4)
            end(*job, State::Cancelled);
        else if (job->stage == Stage::Page && job->request.videoId.isEmpty())
            end(*job, State::ErrorDownloading,
                text(QT_TRANSLATE_NOOP("Tolvik", "The link names no video")));
        else
            end(*job, State::ErrorDownloading, reason);
    }
}

void DownloadJobs::pageSaved(Job &job) {
    const InfoPage page = InfoPageParser().read(job.file->fileName());
    job.file->remove();
    job.file.reset();
    if (page.outcome == InfoPage::Outcome::TooLarge) {
        end(job, State::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "The information page is larger than 8 MB")));
        return;
    }
    if (page.outcome == InfoPage::Outcome::Unreadable) {
        end(job, State::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "The information page cannot be read")));
        return;
    }

    const Request &request = job.request;
    const QString link = request.getvideo ? page.videoLink : page.musicLink;
    if (link.isEmpty()) {
        if (!page.title.isEmpty())
            job.entry->settitle(page.title);
        QString why = page.refusal;
        if (why.isEmpty())
            why = request.getvideo
                      ? text(QT_TRANSLATE_NOOP("Tolvik", "The page offers no video stream"))
                      : text(QT_TRANSLATE_NOOP("Tolvik", "The page offers no stream for music"));
        end(job, State::NoLinksFound, why);
        return;
    }

    // The identifier names the file when the title cannot; it is cleaned like a title.
    QString id = request.videoId;
    InfoPageParser().cleanTitle(id);
    const QString path = FileNameHelper().streamFile(request.outputDir, page.title,
                                                     id.isEmpty() ? QStringLiteral("video") : id);
    job.file = std::make_unique<QFile>(path);
    job.target = path;
    job.stage = Stage::Stream;
    if (!downloader.startDownload(QUrl::fromEncoded(link.toUtf8()), job.file.get(),
                                  request.getvideo, request.docut, request.dokeepvid,
                                  request.starttime, request.endtime, 1)) {
        // Only when every slot is taken, which the slot just freed should rule out.
        job.entry->settitle(path);
        end(job, State::ErrorDownloading,
            text(QT_TRANSLATE_NOOP("Tolvik", "No download slot is free")));
    }
}

void DownloadJobs::streamSaved(Job &job, const QByteArray &contentType) {
    // After success the file's name is the finished download's path.
    const QString video = job.file->fileName();
    job.file.reset();
    // A text answer is a web page, however its first bytes look.
    const StreamCheck::Kind kind = contentType.startsWith("text/")
                                       ? StreamCheck::Kind::Text
                                       : StreamCheck::ofFile(MediaPath::converterPath(video));
    if (!StreamCheck::isVideo(kind)) {
        QFile::remove(video);
        end(job, State::ErrorDownloading,
            kind == StreamCheck::Kind::Text
                ? text(QT_TRANSLATE_NOOP("Tolvik", "The service sent a text page, not the video"))
                : text(QT_TRANSLATE_NOOP("Tolvik", "The download is not an MP4 or FLV video")));
        return;
    }
    if (job.request.getvideo)
        end(job, State::Done);
    else
        convert(job, video);
}

void DownloadJobs::convert(Job &job, const QString &video) {
    job.stage = Stage::Converting;
    job.entry->setstate(State::Converting);
    // The conversion holds the event loop; show "Converting" before it starts.
    job.entry->repaint();

    const Request &request = job.request;
    std::optional<MusicCut> cut;
    if (request.docut)
        cut = MusicCut{uint32_t(request.starttime), uint32_t(request.endtime)};
    MusicConversion conversion;
    conversion.run(MediaPath::converterPath(video), cut);
    if (!conversion.succeeded()) {
        // The video stays: it is all the user has of this job.
        end(job, State::ErrorConverting, ConverterMessages::outcome(conversion));
        return;
    }
    if (!request.dokeepvid)
        QFile::remove(video);
    end(job, State::Done);
}

void DownloadJobs::end(Job &job, State state, const QString &reason) {
    job.entry->setstate(state);
    job.entry->disablecancel();
    if (state != State::Done) {
        job.entry->clearstatus();
        if (!reason.isEmpty())
            job.entry->setreason(reason);
    }
    if (job.slot >= 0 && bySlot[job.slot] == &job)
        bySlot[job.slot] = nullptr;
    jobs.erase(std::find_if(jobs.begin(), jobs.end(),
                            [&](const auto &running) { return running.get() == &job; }));
}

void DownloadJobs::appendEntry(DownloadInfoBox *entry) {
    // Shown at once: the layout places only shown widgets, and would show new ones only
    // from the event loop, too late to scroll to the entry.
    if (listLayout->count() > 0) {
        auto *line = new QFrame(listWidget);
        line->setFrameShape(QFrame::HLine);
        line->setLineWidth(1);
        listLayout->addWidget(line);
        line->show();
    }
    listLayout->addWidget(entry);
    entry->show();
    entries.append(entry);
    fitListToEntries();
    listLayout->activate();
    scrollArea.ensureWidgetVisible(entry, 0, 0);
}

void DownloadJobs::removeFinished() {
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        DownloadInfoBox *entry = entries.at(i);
        if (entry->state != int(State::Done))
            continue;
        // The line above the entry, or below it for the topmost one.
        const int position = listLayout->indexOf(entry);
        const int linePosition = position > 0 ? position - 1 : 1;
        if (QLayoutItem *item = listLayout->itemAt(linePosition)) {
            QWidget *line = item->widget();
            listLayout->removeWidget(line);
            delete line;
        }
        listLayout->removeWidget(entry);
        entries.removeAt(i);
        delete entry;
    }
    fitListToEntries();
}

void DownloadJobs::fitListToEntries() {
    // n entries and their n - 1 lines: n * entryHeight; an empty list keeps one entry's room.
    listWidget->resize(listWidth, (listLayout->count() / 2) * entryHeight + entryHeight);
}
