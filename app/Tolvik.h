#pragma once

#include "JobState.h"
#include "Preferences.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class ConverterTab;
class DownloadJobs;
class DownloadList;
class Downloader;
class LineEditButton;
class QFile;
class QToolButton;
class Ui_Tolvik;
class WindowFit;

// The main window: the four tabs of the form plus the link field and the folder
// button, a natural size per tab, the Download-tab choices restored from the
// settings file, and the Download tab's requests, which it hands to DownloadJobs and
// shows in the DownloadList.
class Tolvik : public QWidget {
    Q_OBJECT

public:
    // Longer pasted text is no link.
    static constexpr int maxLinkLength = 4096;

    explicit Tolvik(QWidget *parent = nullptr);
    ~Tolvik() override;

    // The information request for a pasted link; empty when the link names no video.
    QString videoInfoUrl(QString link);
    // Shows an MP4 or FLV file in its converter tab, ready to convert, as if chosen with
    // the tab's file dialog; other files are left alone.
    void openConverterFile(const QString &path);

public slots:
    void on_pbGet_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_cbCut2_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_rbVideo_clicked();
    void on_rbAudio_clicked();
    void pbOutputDir();
    void on_pushButton_clicked();

private:
    void restoreSettings();
    void saveSettings();
    void openPreferences();
    // Makes the preferences the ones every later lookup and download follows.
    void applyPreferences();
    // The Info tab names the extractor and its version.
    void showExtractor();
    // What choosing Music or Video does to the rest of the Download tab.
    void applyMusicChoice();
    void applyVideoChoice();

    void warn(const QString &text);
    // The window's title tells how many downloads run and how far they are.
    void showSummary(int running, int percent);
    // Tells the desktop of a job that ended while the window was not looked at.
    void notifyEnd(const QString &name, JobState state);
    // Why no download can go to the output folder, or empty when one can.
    QString outputDirProblem() const;
    // The output folder as the user knows it.
    QString outputDirName() const;
    // The size each tab was laid out for.
    static QSize naturalSize(int tabIndex);

    std::unique_ptr<Ui_Tolvik> ui;
    QString outputDir;
    Preferences preferences;
    WindowFit *fit = nullptr;
    std::unique_ptr<Downloader> downloader;
    LineEditButton *leVideoLink;
    QToolButton *folderButton;
    DownloadJobs *jobs;
    DownloadList *list;
    ConverterTab *mp4Tab;
    ConverterTab *flvTab;
};
