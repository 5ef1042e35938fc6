/*
 * Runs the main window: the Download tab with its link field, output folder and download list, and
 * two converter tabs for MP4 and FLV files. The constructor connects the designer's widgets to a
 * Downloader, to the DownloadJobs that use it and to the DownloadList that shows them, then
 * restores the saved choices. on_pbGet_clicked() checks the link, the cut fields and the output
 * folder before starting a job. The audio/video choice, the keep box and the folder are saved as
 * they change, when a download starts and on close.
 */
#include "Tolvik.h"

#include "ConverterFile.h"
#include "ConverterTab.h"
#include "CutFields.h"
#include "DesktopNotice.h"
#include "DownloadJobs.h"
#include "DownloadList.h"
#include "Downloader.h"
#include "DropFilter.h"
#include "ExtractorLocator.h"
#include "LineEditButton.h"
#include "PictureFile.h"
#include "Settings.h"
#include "Ui_Tolvik.h"
#include "VideoLink.h"
#include "WindowFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolButton>

Tolvik::Tolvik(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui_Tolvik>()) {
    ui->setupUi(this);

    leVideoLink = new LineEditButton(ui->tab);
    leVideoLink->setObjectName(QStringLiteral("leVideoLink"));
    leVideoLink->setPlaceholderText(tr("https://www.youtube.com/watch?v=XXXXXXXXXXX"));
    // One character more than the limit is allowed. An over-long pasted link is then cut to a
    // length that on_pbGet_clicked() still rejects with a warning, instead of passing on a
    // shortened link.
    leVideoLink->setMaxLength(maxLinkLength + 1);
    leVideoLink->setGeometry(100, 55, 411, 30);
    leVideoLink->setToolTip(tr("Enter video URL in here"));
    QFont linkFont;
    linkFont.setFamily(QStringLiteral("Calibri"));
    linkFont.setPointSize(12);
    leVideoLink->setFont(linkFont);

    ui->leOutputDir->setPlaceholderText(tr("No folder selected - Using current directory"));

    // jobs and list refer to the Downloader, which the window holds apart from its Qt children so
    // that the destructor can end it first.
    downloader = std::make_unique<Downloader>();
    jobs = new DownloadJobs(*downloader, this);
    list = new DownloadList(*ui->scrollAreaDownloads, *jobs, ui->pbGet, this);
    connect(list, &DownloadList::summaryChanged, this, &Tolvik::showSummary);
    connect(list, &DownloadList::jobEnded, this, &Tolvik::notifyEnd);

    // The window starts at the natural size of the first tab.
    fit = new WindowFit(WindowFit::Parts{this, ui->windowContents, ui->tabWidget,
                                         ui->scrollAreaDownloads, ui->pushButton},
                        naturalSize(0));

    ui->gbCut->setEnabled(false);
    ui->downloadCut->setEnabled(false);
    mp4Tab = new ConverterTab(
        this, InputKind::Mp4,
        ConverterTab::Widgets{ui->pBOpenMP4File, ui->leInputFileMP4Converter,
                              ui->lbInfoMP4Converter, ui->pbConvertMP4Converter,
                              ui->cbCutMP4Converter, ui->gbCutMP4Converter, ui->mp4Cut});
    flvTab = new ConverterTab(
        this, InputKind::Flv,
        ConverterTab::Widgets{ui->pBOpenFile, ui->leFile, ui->lbInfo, ui->pbConvert, ui->cbCut,
                              ui->gbCut, ui->flvCut},
        ConverterTab::AudioFields{ui->leSoundformat, ui->leSampleSize, ui->leSampleRate});

    outputDir = QString();

    folderButton = new QToolButton(ui->tab);
    const QPixmap folder(PictureFile::path(QStringLiteral("folder.png")));
    folderButton->setIcon(QIcon(folder));
    folderButton->setIconSize(folder.size() * 2);
    // Reached with the Tab key only; the frame shows where the keyboard is.
    folderButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0px; } "
                       "QToolButton:focus { border: 2px solid palette(highlight); "
                       "border-radius: 4px; }"));
    folderButton->setGeometry(460, 100, 60, 50);
    folderButton->setCursor(Qt::PointingHandCursor);
    connect(folderButton, &QToolButton::clicked, this, &Tolvik::pbOutputDir);
    folderButton->setToolTip(tr("Choose the output folder"));
    folderButton->setAccessibleName(tr("Choose the output folder"));
    leVideoLink->setAccessibleName(tr("Video link"));
    ui->leOutputDir->setAccessibleName(tr("Output folder"));
    ui->windowScroll->setAccessibleName(tr("Clipwren"));
    ui->scrollAreaDownloads->setAccessibleName(tr("Downloads"));
    ui->leInputFileMP4Converter->setAccessibleName(tr("MP4 file"));
    ui->leFile->setAccessibleName(tr("FLV file"));
    ui->leSoundformat->setAccessibleName(tr("Sound format"));
    ui->leSampleSize->setAccessibleName(tr("Sample size"));
    ui->leSampleRate->setAccessibleName(tr("Sample rate"));

    const std::initializer_list<QWidget *> clickables = {
        ui->cbCut2, ui->cbCutMP4Converter, ui->cbKeep, ui->pbGet, ui->rbAudio, ui->rbVideo};
    for (QWidget *clickable : clickables)
        clickable->setCursor(Qt::PointingHandCursor);

    // Restored before the toggled signals are connected, so setting the saved choices does not
    // write the file back.
    restoreSettings();
    // Saved as soon as they change, not only when a download starts.
    connect(ui->rbAudio, &QRadioButton::toggled, this, &Tolvik::saveSettings);
    connect(ui->cbKeep, &QCheckBox::toggled, this, &Tolvik::saveSettings);

    ui->orderTabKey(leVideoLink, folderButton, mp4Tab->writtenLabel(), flvTab->writtenLabel());
    connect(leVideoLink, &QLineEdit::returnPressed, ui->pbGet, &QPushButton::click);
    auto *drops = new DropFilter(this, ui->tabWidget, ui->tab);
    connect(drops, &DropFilter::fileDropped, this, &Tolvik::openConverterFile);
    connect(drops, &DropFilter::linkDropped, this, [this](const QString &link) {
        leVideoLink->setText(link);
        leVideoLink->setFocus();
    });
    leVideoLink->setFocus();
}

Tolvik::~Tolvik() {
    // Downloads still in flight end here without a report and leave no partial file; only
    // then do the jobs, Qt children of the window, let go of their files.
    downloader.reset();
}

void Tolvik::closeEvent(QCloseEvent *event) {
    // The question defaults to No, and any answer but Yes keeps the window open with its downloads
    // running.
    const int unfinished = jobs->unfinished();
    if (unfinished > 0 &&
        QMessageBox::question(
            this, tr("Clipwren"),
            unfinished == 1
                ? tr("1 download is not finished. Stop it and close?")
                : tr("%n downloads are not finished. Stop them and close?", nullptr, unfinished),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

// A negative percent means there is no overall figure. Two jobs then give "Clipwren - 2 running",
// and with 40 percent the title is "Clipwren - 2 running, 40 %".
void Tolvik::showSummary(int running, int percent) {
    if (running == 0)
        setWindowTitle(tr("Clipwren"));
    else if (percent < 0)
        setWindowTitle(tr("Clipwren - %n running", nullptr, running));
    else
        setWindowTitle(tr("Clipwren - %n running, %1 %", nullptr, running).arg(percent));
}

// A notice is shown only while the window is not active, and only the file's name, without its
// folder, goes into it.
void Tolvik::notifyEnd(const QString &name, JobState state) {
    if (isActiveWindow())
        return;
    const QString file = QFileInfo(name).fileName();
    DesktopNotice::show(state == JobState::Done ? tr("Download finished") : tr("Download failed"),
                        file);
}

QString Tolvik::videoInfoUrl(QString link) {
    return VideoLink::infoUrl(link);
}

QSize Tolvik::naturalSize(int tabIndex) {
    switch (tabIndex) {
    case 0:
        return QSize(545, 635);
    case 1:
        return QSize(545, 330);
    default:
        return QSize(545, 450);
    }
}

// Tab changes that come before fit exists are passed over.
void Tolvik::on_tabWidget_currentChanged(int index) {
    // The window may be resized; each tab has its own natural size.
    if (fit)
        fit->fitTo(naturalSize(index));
}

// converterFileOf() decides from the path which tab opens the file. A file of neither kind is
// ignored, and the current tab stays as it was.
void Tolvik::openConverterFile(const QString &path) {
    switch (converterFileOf(path)) {
    case ConverterFile::Mp4:
        ui->tabWidget->setCurrentWidget(ui->tab_4);
        mp4Tab->open(path);
        return;
    case ConverterFile::Flv:
        ui->tabWidget->setCurrentWidget(ui->tab_2);
        flvTab->open(path);
        return;
    case ConverterFile::None:
        return;
    }
}

void Tolvik::restoreSettings() {
    const std::optional<Settings::Values> values = Settings::readOrCreate();
    if (!values)
        return;
    // Unchanged leaves the designer's default choice. Yes and No also set the controls that go
    // with the choice, because setChecked() does not run the clicked slots.
    if (values->music == Settings::Flag::Yes) {
        ui->rbAudio->setChecked(true);
        applyMusicChoice();
    } else if (values->music == Settings::Flag::No) {
        ui->rbVideo->setChecked(true);
        applyVideoChoice();
    }
    outputDir = values->outputDir;
    ui->leOutputDir->setText(outputDir);
    if (values->keepVideo != Settings::Flag::Unchanged)
        ui->cbKeep->setChecked(values->keepVideo == Settings::Flag::Yes);
}

// The cut fields come back only while the cut box is still ticked. The label and the button text
// tell that a conversion follows the download.
void Tolvik::applyMusicChoice() {
    ui->cbCut2->setEnabled(true);
    if (ui->cbCut2->isChecked())
        ui->downloadCut->setEnabled(true);
    ui->cbKeep->setEnabled(true);
    ui->lbInfoDown->setText(
        QStringLiteral("Enter video URL, make selections and click 'Download and convert'"));
    ui->pbGet->setText(QStringLiteral("Download and convert"));
}

void Tolvik::applyVideoChoice() {
    ui->downloadCut->setEnabled(false);
    ui->cbCut2->setEnabled(false);
    ui->cbKeep->setEnabled(false);
    ui->lbInfoDown->setText(
        QStringLiteral("Enter video URL, make selections and click 'Download'"));
    ui->pbGet->setText(QStringLiteral("Download"));
}

void Tolvik::warn(const QString &text) {
    QMessageBox::warning(this, tr("Warning"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void Tolvik::on_pbGet_clicked() {
    // As copied from a chat or a mail: spaces and line breaks around it are no part of it.
    const QString link = leVideoLink->text().trimmed();
    if (link.size() > maxLinkLength) {
        warn(tr("The link is longer than %1 characters.").arg(maxLinkLength));
        return;
    }
    if (link.isEmpty()) {
        warn(tr("Link field is empty!"));
        return;
    }
    if (!ExtractorLocator::accepts(link)) {
        warn(tr("Enter a youtube video URL!"));
        return;
    }
    // The button stays disabled while the request is built and checked. Every path below enables
    // it again.
    ui->pbGet->setEnabled(false);

    DownloadJob::Request request;
    request.link = link;
    request.pageUrl = QUrl(videoInfoUrl(link));
    request.videoId = VideoLink::videoId(link);
    request.outputDir = outputDir;
    request.getvideo = ui->rbVideo->isChecked();
    // The choices are written before any refusal below, so they are kept even when no job starts.
    saveSettings();

    const bool cutWanted = ui->cbCut2->isChecked();
    // A wanted cut applies to this download only: the box is cleared and its fields disabled,
    // while read(cutWanted) still receives what was asked.
    if (cutWanted) {
        ui->cbCut2->setChecked(false);
        ui->downloadCut->setEnabled(false);
    }
    const CutFields::Reading cut = ui->downloadCut->read(cutWanted);
    request.cut = cut.cut;
    request.dokeepvid = ui->cbKeep->isChecked();

    // A refused request keeps its link, so that the user can try again.
    QString refusal;
    // The output folder is checked only once the cut is accepted, and a non-empty result is the
    // refusal shown below.
    if (cut.refusal != CutFields::Refusal::None) {
        refusal = CutFields::refusalText(cut.refusal);
    } else if (refusal = outputDirProblem(); refusal.isEmpty()) {
        // The job has its own copy of the folder: the chooser stays usable meanwhile.
        list->show(*jobs->start(request));
        leVideoLink->setText(QString());
        ui->pbGet->setEnabled(true);
        return;
    }
    warn(refusal);
    ui->pbGet->setEnabled(true);
}

QString Tolvik::outputDirProblem() const {
    const QString folder = outputDir.isEmpty() ? QDir::currentPath() : outputDir;
    // An empty outputDir means the working folder. cleanPath drops a trailing '/', which
    // withSeparator() adds, before the existence test.
    const QFileInfo info(QDir::cleanPath(folder));
    if (!info.exists())
        return tr("The output folder %1 does not exist. Choose another folder.")
            .arg(outputDirName());
    if (!info.isDir())
        return tr("The output folder %1 is not a folder. Choose another folder.")
            .arg(outputDirName());
    // Permissions do not tell: an administrator passes over them, and a read-only medium or
    // a locked folder shows none. Creating a file does.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("clipwren-XXXXXX.probe")));
    // QTemporaryFile replaces XXXXXX with random characters, so it creates a new file rather than
    // opening an existing one, and the probe is removed when it goes out of scope.
    if (!probe.open())
        return tr("Cannot write into the output folder %1. Choose another folder.")
            .arg(outputDirName());
    return QString();
}

QString Tolvik::outputDirName() const {
    return QDir::toNativeSeparators(outputDir.isEmpty() ? QDir::currentPath() : outputDir);
}

void Tolvik::on_cbCut2_clicked() {
    ui->downloadCut->setEnabled(ui->cbCut2->isChecked() && ui->rbAudio->isChecked());
}

void Tolvik::on_rbVideo_clicked() {
    applyVideoChoice();
}

void Tolvik::on_rbAudio_clicked() {
    applyMusicChoice();
}

void Tolvik::pbOutputDir() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Select output directory"), QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog keeps the folder chosen before.
    if (folder.isEmpty())
        return;
    // The separator is added so that file names appended to outputDir land inside the folder. The
    // cursor goes to position 0 so that a long path shows its start.
    outputDir = Settings::withSeparator(folder);
    ui->leOutputDir->setText(outputDir);
    ui->leOutputDir->setCursorPosition(0);
    saveSettings();
}

void Tolvik::saveSettings() {
    Settings::write(ui->rbAudio->isChecked(), outputDir, ui->cbKeep->isChecked());
}

void Tolvik::on_pushButton_clicked() {
    list->removeFinished();
}
