/*
 * Draws one download entry from plain child widgets at fixed positions and changes them only when
 * a caller tells it something. setstate sets the state line, icon and end-of-job bar;
 * updateprogress feeds the bar, the SpeedMeter and the progress text; a one-second ticker lets
 * showWaiting overwrite that text once no bytes have come for three seconds. The entry's actions
 * depend on its state, and the context menu, the keys and a double click all go through choose(),
 * which emits actionChosen only for an action the state offers. The text helpers are static, so
 * the progress wording can be built without an entry.
 */
#include "DownloadInfoBox.h"

#include "PictureFile.h"
#include "RetryPlan.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <climits>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

} // namespace

namespace {

// A transfer quiet for this long shows that it waits.
const qint64 quietMs = 3000;

// The names are not passed through tr(); a value outside the listed states gives an empty name.
QString stateName(JobState state) {
    switch (state) {
    case JobState::Waiting:
        return QStringLiteral("Waiting");
    case JobState::FindingVideo:
        return QStringLiteral("Finding video");
    case JobState::PageDownload:
        return QStringLiteral("Page download");
    case JobState::Downloading:
        return QStringLiteral("Downloading");
    case JobState::Converting:
        return QStringLiteral("Converting");
    case JobState::Done:
        return QStringLiteral("Done");
    case JobState::NoLinksFound:
        return QStringLiteral("No links found");
    case JobState::ErrorConverting:
        return QStringLiteral("Error converting");
    case JobState::Cancelled:
        return QStringLiteral("Cancelled");
    case JobState::ErrorDownloading:
        return QStringLiteral("Error downloading");
    }
    return QString();
}

} // namespace

// The elapsed timer runs from construction, while the wait ticker is only given its interval here
// and started by setstate or updateprogress.
DownloadInfoBox::DownloadInfoBox(QWidget *parent, QString title) : QWidget(parent), title(title) {
    const QFont font("Calibri", 11);
    titlelabel = makeLabel(this, "titlelabel", QRect(30, 0, 470, 20));
    titlelabel->setFont(font);
    progressbar = new QProgressBar(this);
    progressbar->setObjectName("progressbar");
    progressbar->setGeometry(5, 25, 450, 20);
    progressbar->setFont(font);
    statuslabel = makeLabel(this, "statuslabel", QRect(5, 50, 470, 20));
    statuslabel->setFont(font);
    cancelbutton = new QPushButton("Cancel", this);
    cancelbutton->setObjectName("cancelbutton");
    cancelbutton->setGeometry(5, 75, 100, 20);
    cancelbutton->setFont(font);
    iconlabel = makeLabel(this, "iconlabel", QRect(5, 0, 25, 25));
    iconlabel->setPixmap(QPixmap(PictureFile::path("download.png")));
    iconlabel->setScaledContents(true);
    timer.start();
    connect(cancelbutton, &QPushButton::clicked, this, &DownloadInfoBox::cancelPressed);
    waitTicker.setInterval(1000);
    connect(&waitTicker, &QTimer::timeout, this, &DownloadInfoBox::showWaiting);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Download entry"));
    cancelbutton->setAccessibleName(tr("Cancel this download"));
    progressbar->setAccessibleName(tr("Download progress"));
}

// A finished entry is one whose state isEnd counts as an end; a running one offers only Copy link.
QList<DownloadInfoBox::Action> DownloadInfoBox::actions() const {
    if (state_ == JobState::Done)
        return {Action::Open, Action::ShowInFolder, Action::CopyLink, Action::Remove};
    if (isFinished())
        return {Action::CopyLink, Action::Retry, Action::Remove};
    return {Action::CopyLink};
}

// The state is not changed here; the range goes back to 0..100 from the busy or 0..1 range an
// earlier run may have left.
void DownloadInfoBox::reset() {
    iconlabel->setPixmap(QPixmap(PictureFile::path("download.png")));
    progressbar->setRange(0, 100);
    progressbar->reset();
    statuslabel->clear();
    setToolTip(QString());
    cancelbutton->setEnabled(true);
    restarttimer();
}

void DownloadInfoBox::choose(Action action) {
    // Keys and double clicks reach every action through here, so Enter on a failed entry does
    // nothing: Open is offered only when Done.
    if (actions().contains(action))
        emit actionChosen(action);
}

void DownloadInfoBox::contextMenuEvent(QContextMenuEvent *event) {
    // The table fixes the menu's order; only actions offered right now are added.
    static const std::pair<Action, const char *> names[] = {
        {Action::Open, QT_TR_NOOP("Open")},
        {Action::ShowInFolder, QT_TR_NOOP("Show in folder")},
        {Action::CopyLink, QT_TR_NOOP("Copy link")},
        {Action::Retry, QT_TR_NOOP("Retry")},
        {Action::Remove, QT_TR_NOOP("Remove")}};
    QMenu menu(this);
    const QList<Action> offered = actions();
    for (const auto &[action, name] : names) {
        if (offered.contains(action))
            connect(menu.addAction(tr(name)), &QAction::triggered, this,
                    [this, action = action] { choose(action); });
    }
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

void DownloadInfoBox::keyPressEvent(QKeyEvent *event) {
    // Copy copies the link, Return or Enter opens, Delete removes and the platform's Refresh key
    // retries; any other key goes to QWidget.
    if (event->matches(QKeySequence::Copy))
        choose(Action::CopyLink);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        choose(Action::Open);
    else if (event->key() == Qt::Key_Delete)
        choose(Action::Remove);
    else if (event->matches(QKeySequence::Refresh))
        choose(Action::Retry);
    else
        QWidget::keyPressEvent(event);
}

void DownloadInfoBox::mouseDoubleClickEvent(QMouseEvent *) {
    choose(Action::Open);
}

void DownloadInfoBox::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    // Where the keyboard is, in the style's highlight colour.
    QPainter painter(this);
    // A 2-pixel pen on a rectangle inset by 1 keeps the whole frame inside the widget.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

void DownloadInfoBox::setstate(JobState state) {
    state_ = state;

    // Only the part after the last '/' is shown; with no '/' lastIndexOf gives -1, so the whole
    // title is kept. "a/clip.mp4" becomes "clip", while "clip.webm" keeps its extension because
    // only a dot four characters from the end is cut.
    QString text = title.mid(title.lastIndexOf('/') + 1);
    const int dot = text.lastIndexOf('.');
    if (dot >= 0 && dot == text.size() - 4)
        text.chop(4);
    if (!text.isEmpty())
        text.prepend(" - ");

    text.prepend(stateName(state));

    if (state == JobState::Done)
        iconlabel->setPixmap(QPixmap(PictureFile::path("ok.png")));
    else if (isEnd(state))
        iconlabel->setPixmap(QPixmap(PictureFile::path("failed.png")));
    // Every end state stops the wait ticker, so no "waiting for data" text replaces the final
    // status.
    if (isEnd(state)) {
        waitTicker.stop();
        // A maximum of 0 is the busy bar an unknown total gives in updateprogress.
        if (progressbar->maximum() == 0) {
            // A busy bar (no length known) would go on moving for ever.
            progressbar->setRange(0, 1);
            progressbar->setValue(state == JobState::Done ? 1 : 0);
        } else if (state != JobState::Done && progressbar->value() == progressbar->maximum()) {
            // A full bar beside a failure reads as a success.
            progressbar->reset();
        }
    } else if (state == JobState::Downloading) {
        // The stream's bar starts empty whatever the page before it showed, and a stream
        // that sends nothing says how long it has waited.
        progressbar->reset();
        // The ticker runs from here until an end state stops it.
        waitTicker.start();
    }

    // A long title is cut to the label, whole in the tooltip.
    const QString shown =
        titlelabel->fontMetrics().elidedText(text, Qt::ElideMiddle, titlelabel->width());
    titlelabel->setText(shown);
    // The tooltip is set only when the title had to be cut.
    titlelabel->setToolTip(shown == text ? QString() : text);
}

void DownloadInfoBox::setreason(const QString &reason) {
    // Shown cut at the right to one line; the tooltip holds the whole reason.
    statuslabel->setText(
        statuslabel->fontMetrics().elidedText(reason, Qt::ElideRight, statuslabel->width()));
    setToolTip(reason);
}

void DownloadInfoBox::updateprogress(qint64 bytesRead, qint64 totalBytes) {
    // The bar holds int: above 2 GB both values are scaled down alike. An unknown total (-1)
    // gives the empty range, which shows a busy bar.
    const qint64 scale = totalBytes > INT_MAX ? totalBytes / INT_MAX + 1 : 1;
    progressbar->setRange(0, int(totalBytes / scale));
    progressbar->setValue(int(qMin<qint64>(bytesRead / scale, INT_MAX)));
    // The time of each progress report is what showWaiting measures the quiet from.
    lastProgressMs = timer.elapsed();
    speed.add(lastProgressMs, bytesRead);
    statuslabel->setText(progresstext(bytesRead, totalBytes, speed.bytesPerSecond()));
    // The ticker is restarted if something stopped it, but not once the entry has finished.
    if (!waitTicker.isActive() && !isFinished())
        waitTicker.start();
}

void DownloadInfoBox::showWaiting() {
    const qint64 quiet = timer.elapsed() - lastProgressMs;
    // Whole seconds only: 4,500 ms of quiet reads "4 s"; the text stays until the next progress
    // report replaces it.
    if (quiet >= quietMs)
        statuslabel->setText(tr("waiting for data (%1 s)").arg(quiet / 1000));
}

QString DownloadInfoBox::progresstext(qint64 bytesRead, qint64 totalBytes, qint64 bytesPerSecond) {
    // A complete transfer shows no progress text.
    if (bytesRead == totalBytes)
        return QString();
    // A total of -1 means the server sent no length: nothing to estimate from.
    const bool known = totalBytes >= 0;
    const qint64 remaining = known ? totalBytes - bytesRead : -1;
    return sizetext(bytesRead) + " of " +
           (known ? sizetext(totalBytes) : QStringLiteral("unknown size")) + " (Speed " +
           speedtext(bytesPerSecond) + ") Time remaining " +
           remainingtext(remaining, bytesPerSecond);
}

QString DownloadInfoBox::sizetext(qint64 bytes) {
    if (bytes < 1000)
        return QString::number(bytes) + " bytes";
    // Below 1,000,000 the kilobytes are truncated: 1,500 bytes reads "1 KB".
    if (bytes < 1000000)
        return QString::number(bytes / 1000) + " KB";
    // Two significant digits would read "2.5e+02 MB" from 99.5 MB on: whole megabytes there.
    if (bytes < 99500000)
        return QString::number(bytes / 1e6, 'g', 2) + " MB";
    if (bytes < 1000000000)
        return QString::number(qMax<qint64>(bytes / 1000000, 100)) + " MB";
    return QString::number(bytes / 1e9, 'g', 2) + " GB";
}

QString DownloadInfoBox::speedtext(qint64 bytesPerSecond) {
    if (bytesPerSecond < 1000)
        return QString::number(bytesPerSecond) + " bytes/s";
    if (bytesPerSecond < 1000000)
        return QString::number(qint64(bytesPerSecond / 1000.0)) + " KB/s";
    return QString::number(qint64(bytesPerSecond / 1e6)) + " MB/s";
}

QString DownloadInfoBox::remainingtext(qint64 remainingBytes, qint64 bytesPerSecond) {
    if (bytesPerSecond <= 0 || remainingBytes < 0)
        return "unknown";
    // Integer division: a double of a length near 2^63 does not convert back to qint64.
    const qint64 seconds = remainingBytes / bytesPerSecond;
    if (seconds < 60)
        return QString::number(seconds) + " s";
    if (seconds < 3600) {
        // Seconds are added only when not zero: 125 s reads "2 min 5 s".
        QString text = QString::number(seconds / 60) + " min ";
        if (seconds % 60 != 0)
            text += QString::number(seconds % 60) + " s";
        return text;
    }
    QString text = QString::number(seconds / 3600) + " h ";
    // Past an hour the seconds are dropped: 3,661 s reads "1 h 1 min".
    if ((seconds % 3600) / 60 != 0)
        text += QString::number((seconds % 3600) / 60) + " min";
    return text;
}

void DownloadInfoBox::showretry(const QString &reason, int attempt, int pauseMs) {
    // One arg() for all: a "%1" in the server's words stays as it is.
    statuslabel->setText(QStringLiteral("%1 - retry %2 of %3 in %4 s")
                             .arg(reason, QString::number(attempt),
                                  QString::number(RetryPlan::maxRetries),
                                  QString::number((pauseMs + 999) / 1000)));
}

void DownloadInfoBox::settitle(QString title) {
    this->title = title;
}

void DownloadInfoBox::restarttimer() {
    timer.restart();
    // Clearing the speed samples and the last progress time makes both the speed and the quiet
    // count start again from this moment.
    speed.clear();
    lastProgressMs = 0;
}

void DownloadInfoBox::clearstatus() {
    statuslabel->clear();
}

void DownloadInfoBox::disablecancel() {
    cancelbutton->setEnabled(false);
}

void DownloadInfoBox::cancelPressed() {
    // The button is disabled before the signal, so a second click cannot emit cancelpushed again.
    cancelbutton->setEnabled(false);
    emit cancelpushed();
}
