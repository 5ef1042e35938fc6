#ifndef CLIPWREN_DOWNLOADINFOBOX_H
#define CLIPWREN_DOWNLOADINFOBOX_H

#include "JobState.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>

// One entry of the download list: state line with title and icon, progress bar, progress text
// and a Cancel button. It only shows what it is told. Every end state stops the bar and shows
// its picture, the failed one for every failure.
class DownloadInfoBox : public QWidget {
    Q_OBJECT

public:
    DownloadInfoBox(QWidget *parent, QString title);

    void setstate(JobState state);
    JobState state() const { return state_; }
    bool isFinished() const { return isEnd(state_); }
    // Why the download ended as it did: shown in the progress text's place and as the
    // entry's tooltip.
    void setreason(const QString &reason);
    void updateprogress(qint64 bytesRead, qint64 totalBytes);
    // The download failed on the way and is tried again after pauseMs, for the attempt-th time.
    void showretry(const QString &reason, int attempt, int pauseMs);
    void settitle(QString title);
    void restarttimer();
    void clearstatus();
    void disablecancel();

    // The progress text as updateprogress shows it after elapsedMs on the timer.
    static QString progresstext(qint64 bytesRead, qint64 totalBytes, qint64 elapsedMs);
    // "999 bytes", "1 KB", "3.4 MB", "250 MB", "1 GB" (decimal units).
    static QString sizetext(qint64 bytes);
    // Whole units: "999 bytes/s", "1 KB/s", "1 MB/s".
    static QString speedtext(qint64 bytesPerSecond);
    // "22 s", "1 min 1 s", "2 h 5 min"; "unknown" when it cannot be estimated.
    static QString remainingtext(qint64 remainingBytes, qint64 bytesPerSecond);

signals:
    void cancelpushed();

private:
    void cancelPressed();

    JobState state_ = JobState::PageDownload;
    QString title;
    QLabel *titlelabel;
    QLabel *statuslabel;
    QProgressBar *progressbar;
    QPushButton *cancelbutton;
    QElapsedTimer timer;
    QLabel *iconlabel;
};

#endif
