#include "DownloadList.h"

#include "DownloadJobs.h"
#include "PartFile.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each entry takes this much of the list's height.
const int entryHeight = 120;
const int listWidth = 491;

// A reason on its own line reads as a sentence, though the downloader's short ones ("cut
// short") are written to follow other words.
QString asSentence(QString reason) {
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return reason;
}

} // namespace

DownloadList::DownloadList(QScrollArea &scrollArea, DownloadJobs &jobs, QWidget *tabBefore,
                           QObject *parent)
    : QObject(parent), scrollArea(scrollArea), jobs(jobs), tabBefore(tabBefore) {
    listWidget = new QWidget;
    listLayout = new QVBoxLayout(listWidget);
    scrollArea.setWidgetResizable(false);
    scrollArea.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea.setWidget(listWidget);
}

void DownloadList::show(DownloadJob &job) {
    auto *box = new DownloadInfoBox(listWidget, job.name());
    entries.append({box, job.requested(), QString()});
    connect(box, &DownloadInfoBox::actionChosen, this,
            [this, box](DownloadInfoBox::Action action) { act(box, action); });
    follow(box, job);
    appendEntry(box);
}

DownloadList::Entry *DownloadList::entryOf(const DownloadInfoBox *box) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [box](const Entry &entry) { return entry.box == box; });
    return found == entries.end() ? nullptr : &*found;
}

void DownloadList::follow(DownloadInfoBox *box, DownloadJob &job) {
    Entry &entry = *entryOf(box);
    entry.running = true;
    entry.received = 0;
    entry.total = -1;
    connect(&job, &DownloadJob::named, box, &DownloadInfoBox::settitle);
    connect(&job, &DownloadJob::stageBegun, box, [this, box](JobState state) {
        box->setstate(state);
        if (state != JobState::Converting)
            box->restarttimer();
        summarize();
    });
    connect(&job, &DownloadJob::progress, box, [this, box](qint64 received, qint64 total) {
        box->updateprogress(received, total);
        if (Entry *entry = entryOf(box)) {
            entry->received = received;
            entry->total = total;
        }
        summarize();
    });
    connect(&job, &DownloadJob::retrying, box, &DownloadInfoBox::showretry);
    connect(&job, &DownloadJob::ended, box,
            [this, box, &job](JobState state, const QString &reason) {
                box->setstate(state);
                box->disablecancel();
                if (state != JobState::Done || !reason.isEmpty()) {
                    box->clearstatus();
                    if (!reason.isEmpty())
                        box->setreason(asSentence(reason), job.errorDetails());
                    fitListToEntries();
                }
                if (Entry *entry = entryOf(box)) {
                    entry->running = false;
                    entry->file = job.name();
                }
                summarize();
                emit jobEnded(job.name(), state);
            });
    connect(box, &DownloadInfoBox::cancelpushed, &job, &DownloadJob::cancel);
    box->setstate(job.state());
    summarize();
}

void DownloadList::act(DownloadInfoBox *box, DownloadInfoBox::Action action) {
    Entry *entry = entryOf(box);
    if (!entry)
        return;
    using Action = DownloadInfoBox::Action;
    switch (action) {
    case Action::Open:
        QDesktopServices::openUrl(QUrl::fromLocalFile(entry->file));
        return;
    case Action::ShowInFolder:
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(entry->file).absolutePath()));
        return;
    case Action::CopyLink:
        QGuiApplication::clipboard()->setText(entry->request.link);
        return;
    case Action::CopyErrorText:
        QGuiApplication::clipboard()->setText(box->errorText());
        return;
    case Action::Retry:
        retry(*entry);
        return;
    case Action::Remove:
        // Chosen inside the entry's own event: it goes once that is over.
        if (detach(box))
            box->deleteLater();
        return;
    }
}

void DownloadList::retry(Entry &entry) {
    DownloadJob *job = jobs.start(entry.request);
    // The entry's old job is gone: nothing else reaches the entry from there.
    entry.box->reset();
    entry.box->settitle(job->name());
    follow(entry.box, *job);
    fitListToEntries();
}

void DownloadList::appendEntry(DownloadInfoBox *box) {
    // Shown at once: the layout places only shown widgets, and would show new ones only
    // from the event loop, too late to scroll to the entry.
    if (listLayout->count() > 0) {
        auto *line = new QFrame(listWidget);
        line->setFrameShape(QFrame::HLine);
        line->setLineWidth(1);
        listLayout->addWidget(line);
        line->show();
    }
    // In the Tab order where the entry stands: after the one above, before what follows.
    QWidget *above =
        entries.size() > 1 ? entries[entries.size() - 2].box->cancelButton() : tabBefore;
    QWidget::setTabOrder(above, box);
    QWidget::setTabOrder(box, box->cancelButton());
    listLayout->addWidget(box);
    box->show();
    fitListToEntries();
    listLayout->activate();
    scrollArea.ensureWidgetVisible(box, 0, 0);
}

bool DownloadList::detach(DownloadInfoBox *box) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [box](const Entry &entry) { return entry.box == box; });
    if (found == entries.end() || !box->isFinished())
        return false;
    // A failed download's part file waits for a Retry that can no longer come.
    if (box->state() != JobState::Done && !found->file.isEmpty())
        PartFile::discardKept(found->file);
    // The line above the entry, or below it for the topmost one.
    const int position = listLayout->indexOf(box);
    const int linePosition = position > 0 ? position - 1 : 1;
    if (QLayoutItem *item = listLayout->itemAt(linePosition)) {
        QWidget *line = item->widget();
        listLayout->removeWidget(line);
        delete line;
    }
    listLayout->removeWidget(box);
    entries.erase(found);
    fitListToEntries();
    return true;
}

void DownloadList::removeFinished() {
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        DownloadInfoBox *box = entries.at(i).box;
        if (detach(box))
            delete box;
    }
}

void DownloadList::fitListToEntries() {
    // n entries and their n - 1 lines: n * entryHeight; an empty list keeps one entry's room.
    // An entry with a long reason is taller by what that needs.
    int taller = 0;
    for (const Entry &entry : entries)
        taller += qMax(0, entry.box->minimumHeight() - DownloadInfoBox::plainHeight);
    listWidget->resize(listWidth, (listLayout->count() / 2) * entryHeight + entryHeight + taller);
}

void DownloadList::summarize() {
    int running = 0;
    qint64 received = 0, total = 0;
    bool known = true;
    for (const Entry &entry : entries) {
        // Waiting is not running: the window's title counts what is under way.
        if (!entry.running || entry.box->state() == JobState::Waiting)
            continue;
        ++running;
        received += entry.received;
        if (entry.total < 0)
            known = false;
        total += qMax<qint64>(entry.total, 0);
    }
    const int percent = known && total > 0 ? int(received * 100 / total) : -1;
    emit summaryChanged(running, percent);
}
