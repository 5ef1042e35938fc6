#ifndef CLIPWREN_DOWNLOADINFOBOX_H
#define CLIPWREN_DOWNLOADINFOBOX_H

#include "JobState.h"
#include "SpeedMeter.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

// One entry of the download list: state line with title and icon, progress bar, progress text
// and a Cancel button. It only shows what it is told. Every end state stops the bar and shows
// its picture, the failed one for every failure. It takes the keyboard focus, and offers what
// can be done with it in a context menu, by keys and by a double click.
class DownloadInfoBox : public QWidget {
    Q_OBJECT

public:
    enum class Action { Open, ShowInFolder, CopyLink, CopyErrorText, Retry, Remove };

    // The whole height of an entry that shows no long reason.
    static constexpr int plainHeight = 95;

    DownloadInfoBox(QWidget *parent, QString title);

    // What the menu offers in the entry's present state.
    QList<Action> actions() const;
    // Back to the start, for the job to be run again.
    void reset();
    QPushButton *cancelButton() const { return cancelbutton; }

    void setstate(JobState state);
    JobState state() const { return state_; }
    bool isFinished() const { return isEnd(state_); }
    // Why the download ended as it did: shown whole, wrapped below the bar, and as the
    // entry's tooltip. details, when given, is the full text behind a short reason; both
    // are what "Copy error text" copies.
    void setreason(const QString &reason, const QString &details = QString());
    // What "Copy error text" copies; empty when there is none.
    const QString &errorText() const { return errorText_; }
    void updateprogress(qint64 bytesRead, qint64 totalBytes);
    // The download failed on the way and is tried again after pauseMs, for the attempt-th time.
    void showretry(const QString &reason, int attempt, int pauseMs);
    void settitle(QString title);
    void restarttimer();
    void clearstatus();
    void disablecancel();

    // The progress text as updateprogress shows it at the given speed.
    static QString progresstext(qint64 bytesRead, qint64 totalBytes, qint64 bytesPerSecond);
    // "999 bytes", "1 KB", "3.4 MB", "250 MB", "1 GB" (decimal units).
    static QString sizetext(qint64 bytes);
    // Whole units: "999 bytes/s", "1 KB/s", "1 MB/s".
    static QString speedtext(qint64 bytesPerSecond);
    // "Finding video (N s)" after elapsedMs of the lookup.
    static QString findingtext(qint64 elapsedMs);
    // "22 s", "1 min 1 s", "2 h 5 min"; "unknown" when it cannot be estimated.
    static QString remainingtext(qint64 remainingBytes, qint64 bytesPerSecond);

signals:
    void cancelpushed();
    void actionChosen(DownloadInfoBox::Action action);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void cancelPressed();
    // Runs action when the entry offers it now.
    void choose(Action action);
    // While a transfer waits for its next bytes, or the extractor for its answer, the status
    // line counts the wait.
    void showWaiting();
    // The status line back in its place below the bar, one line high.
    void restoreStatusLine();

    JobState state_ = JobState::PageDownload;
    QString title;
    QLabel *titlelabel;
    QLabel *statuslabel;
    QProgressBar *progressbar;
    QPushButton *cancelbutton;
    QElapsedTimer timer;
    SpeedMeter speed;
    QTimer waitTicker;
    qint64 lastProgressMs = 0;
    QLabel *iconlabel;
    QString errorText_;
};

#endif
