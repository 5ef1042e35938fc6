#include "DownloadList.h"

#include "DownloadInfoBox.h"
#include "DownloadJob.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Each entry takes this much of the list's height.
const int entryHeight = 120;
const int listWidth = 491;

} // namespace

DownloadList::DownloadList(QScrollArea &scrollArea, QObject *parent)
    : QObject(parent), scrollArea(scrollArea) {
    listWidget = new QWidget;
    listLayout = new QVBoxLayout(listWidget);
    scrollArea.setWidgetResizable(false);
    scrollArea.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea.setWidget(listWidget);
}

void DownloadList::show(DownloadJob &job) {
    auto *entry = new DownloadInfoBox(listWidget, job.name());
    connect(&job, &DownloadJob::named, entry, &DownloadInfoBox::settitle);
    connect(&job, &DownloadJob::stageBegun, entry, [entry](JobState state) {
        entry->setstate(state);
        if (state == JobState::Converting) {
            // The conversion holds the event loop; show "Converting" before it starts.
            entry->repaint();
        } else {
            entry->restarttimer();
        }
    });
    connect(&job, &DownloadJob::progress, entry, &DownloadInfoBox::updateprogress);
    connect(&job, &DownloadJob::retrying, entry, &DownloadInfoBox::showretry);
    connect(&job, &DownloadJob::ended, entry, [entry](JobState state, const QString &reason) {
        entry->setstate(state);
        entry->disablecancel();
        if (state != JobState::Done) {
            entry->clearstatus();
            if (!reason.isEmpty())
                entry->setreason(reason);
        }
    });
    connect(entry, &DownloadInfoBox::cancelpushed, &job, &DownloadJob::cancel);
    entry->setstate(job.state());
    appendEntry(entry);
}

void DownloadList::appendEntry(DownloadInfoBox *entry) {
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

void DownloadList::removeFinished() {
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        DownloadInfoBox *entry = entries.at(i);
        if (!entry->isFinished())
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

void DownloadList::fitListToEntries() {
    // n entries and their n - 1 lines: n * entryHeight; an empty list keeps one entry's room.
    listWidget->resize(listWidth, (listLayout->count() / 2) * entryHeight + entryHeight);
}
