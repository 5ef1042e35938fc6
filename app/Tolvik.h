#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class ConverterTab;
class DownloadJobs;
class Downloader;
class LineEditButton;
class QFile;
class QToolButton;
class Ui_Tolvik;

// The main window: the four tabs of the form plus the link field and the folder
// button, a fixed size per tab, the Download-tab choices restored from the
// settings file, and the Download tab's requests, whose jobs DownloadJobs runs.
class Tolvik : public QWidget {
    Q_OBJECT

public:
    explicit Tolvik(QWidget *parent = nullptr);
    ~Tolvik() override;

    // The information request for a pasted link; empty when the link names no video.
    QString videoInfoUrl(QString link);
    // Shows an MP4 or FLV file in its converter tab, ready to convert, as if chosen with
    // the tab's file dialog; other files are left alone.
    void openConverterFile(const QString &path);

public slots:
    void on_pbGet_clicked();
    void cancelled(int slot);
    void getbuttonenable(QString title, int downloadslotindex);
    void d1update(qint64 bytesRead, qint64 totalBytes) { slotProgress(0, bytesRead, totalBytes); }
    void d2update(qint64 bytesRead, qint64 totalBytes) { slotProgress(1, bytesRead, totalBytes); }
    void d3update(qint64 bytesRead, qint64 totalBytes) { slotProgress(2, bytesRead, totalBytes); }
    void d4update(qint64 bytesRead, qint64 totalBytes) { slotProgress(3, bytesRead, totalBytes); }
    void d5update(qint64 bytesRead, qint64 totalBytes) { slotProgress(4, bytesRead, totalBytes); }
    void d6update(qint64 bytesRead, qint64 totalBytes) { slotProgress(5, bytesRead, totalBytes); }
    void d7update(qint64 bytesRead, qint64 totalBytes) { slotProgress(6, bytesRead, totalBytes); }
    void d8update(qint64 bytesRead, qint64 totalBytes) { slotProgress(7, bytesRead, totalBytes); }
    void d9update(qint64 bytesRead, qint64 totalBytes) { slotProgress(8, bytesRead, totalBytes); }
    void d10update(qint64 bytesRead, qint64 totalBytes) { slotProgress(9, bytesRead, totalBytes); }
    void dfinish(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                 int starttime, int endtime, int cstate, int slot);

private slots:
    void on_cbCut2_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_rbVideo_clicked();
    void on_rbAudio_clicked();
    void pbOutputDir();
    void on_pushButton_clicked();

private:
    void restoreSettings();
    // What choosing Music or Video does to the rest of the Download tab.
    void applyMusicChoice();
    void applyVideoChoice();

    void warn(const QString &text);
    // Why no download can go to the output folder, or empty when one can.
    QString outputDirProblem() const;
    // The output folder as the user knows it.
    QString outputDirName() const;
    void connectDownloader();
    void slotProgress(int slot, qint64 bytesRead, qint64 totalBytes);

    std::unique_ptr<Ui_Tolvik> ui;
    QString outputDir;
    QSize downloadTabSize;
    QSize flvTabSize;
    QSize mp4TabSize;
    std::unique_ptr<Downloader> downloader;
    LineEditButton *leVideoLink;
    QToolButton *folderButton;
    DownloadJobs *jobs;
    ConverterTab *mp4Tab;
    ConverterTab *flvTab;
};
