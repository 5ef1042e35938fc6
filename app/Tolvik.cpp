#include "Tolvik.h"

#include "ConverterFile.h"
#include "ConverterMessages.h"
#include "CutTime.h"
#include "DownloadJobs.h"
#include "Downloader.h"
#include "DropFilter.h"
#include "FlvConverter.h"
#include "LineEditButton.h"
#include "MediaPath.h"
#include "MusicConversion.h"
#include "PictureFile.h"
#include "Settings.h"
#include "Ui_Tolvik.h"
#include "VideoLink.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolButton>

#include <array>

namespace {

// The cut a converter tab asks for, in hundredths of a second.
struct Cut {
    uint32_t start = 0;
    uint32_t end = 0;
    bool wanted = false;
};

// The six time fields of a tab: start minutes, seconds, milliseconds, then the stop's.
using CutFields = std::array<const QLineEdit *, 6>;

// Empty when a field is not a number. Out-of-range values go on as computed: the
// conversion decides what a negative or reversed cut means.
std::optional<Cut> readCut(bool wanted, const CutFields &fields) {
    Cut cut;
    if (!wanted)
        return cut;
    const std::optional<int> start = CutTime::read(fields[0], fields[1], fields[2]);
    if (!start)
        return std::nullopt;
    const std::optional<int> end = CutTime::read(fields[3], fields[4], fields[5]);
    if (!end)
        return std::nullopt;
    cut.start = uint32_t(*start);
    cut.end = uint32_t(*end);
    cut.wanted = true;
    return cut;
}

// The cut as a conversion takes it.
std::optional<MusicConversion::Cut> conversionCut(const Cut &cut) {
    if (!cut.wanted)
        return std::nullopt;
    return MusicConversion::Cut{cut.start, cut.end};
}

} // namespace

Tolvik::Tolvik(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui_Tolvik>()) {
    ui->setupUi(this);

    leVideoLink = new LineEditButton(ui->tab);
    leVideoLink->setObjectName(QStringLiteral("leVideoLink"));
    leVideoLink->setPlaceholderText(tr("https://www.youtube.com/watch?v=XXXXXXXXXXX"));
    leVideoLink->setMaxLength(100);
    leVideoLink->setGeometry(100, 55, 411, 30);
    leVideoLink->setToolTip(tr("Enter video URL in here"));
    QFont linkFont;
    linkFont.setFamily(QStringLiteral("Calibri"));
    linkFont.setPointSize(12);
    leVideoLink->setFont(linkFont);

    ui->leOutputDir->setPlaceholderText(tr("No folder selected - Using current directory"));

    downloader = std::make_unique<Downloader>();
    jobs = new DownloadJobs(*downloader, *ui->scrollAreaDownloads, this);

    downloadTabSize = QSize(545, 635);
    flvTabSize = QSize(545, 450);
    mp4TabSize = QSize(545, 330);
    flvReader = nullptr;
    setFixedSize(downloadTabSize);

    ui->gbCut->setEnabled(false);
    ui->gbStart_2->setEnabled(false);
    ui->gbStop_2->setEnabled(false);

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
    connect(jobs, &DownloadJobs::pageEnded, folderButton,
            [this] { folderButton->setEnabled(true); });

    const std::initializer_list<QWidget *> clickables = {
        ui->cbCut2, ui->cbCutMP4Converter, ui->cbKeep, ui->pbGet, ui->rbAudio, ui->rbVideo};
    for (QWidget *clickable : clickables)
        clickable->setCursor(Qt::PointingHandCursor);

    restoreSettings();

    ui->orderTabKey(leVideoLink, folderButton);
    connect(leVideoLink, &QLineEdit::returnPressed, ui->pbGet, &QPushButton::click);
    auto *drops = new DropFilter(this, ui->tabWidget, ui->tab);
    connect(drops, &DropFilter::fileDropped, this, &Tolvik::openConverterFile);
    connect(drops, &DropFilter::linkDropped, this, [this](const QString &link) {
        leVideoLink->setText(link);
        leVideoLink->setFocus();
    });
}

Tolvik::~Tolvik() {
    // Downloads still in flight end here without a report and leave no partial file; only
    // then do the jobs, Qt children of the window, let go of their files.
    downloader.reset();
}

QString Tolvik::videoInfoUrl(QString link) {
    return VideoLink::infoUrl(link);
}

void Tolvik::on_tabWidget_currentChanged(int index) {
    if (index == 0)
        setFixedSize(downloadTabSize);
    else if (index == 1)
        setFixedSize(mp4TabSize);
    else
        setFixedSize(flvTabSize);
}

void Tolvik::openConverterFile(const QString &path) {
    switch (converterFileOf(path)) {
    case ConverterFile::Mp4:
        ui->tabWidget->setCurrentWidget(ui->tab_4);
        openMp4File(path);
        return;
    case ConverterFile::Flv:
        ui->tabWidget->setCurrentWidget(ui->tab_2);
        openFlvFile(path);
        return;
    case ConverterFile::None:
        return;
    }
}

void Tolvik::on_pBOpenFile_clicked() {
    openFlvFile(
        QFileDialog::getOpenFileName(this, tr("Open a FLV file"), QString(), tr("Files (*.flv)")));
}

void Tolvik::openFlvFile(const QString &path) {
    inputFile = path;
    ui->lbInfo->setText(tr("Select a FLV file containing AAC audio"));
    ui->pbConvert->setEnabled(true);

    flvReader = new FlvConverter;
    flvReader->readInfo(MediaPath::converterBytes(inputFile).constData());
    const ConversionResult result = flvReader->result();
    if (result == ConversionResult::Written) {
        const FlvAudioInfo &info = flvReader->info();
        ui->leFile->setText(inputFile);
        ui->leSoundformat->setText(
            ConverterMessages::flvSoundFormat(info.channelConfiguration, info.soundFormat));
        if (info.soundFormat == FlvSoundFormat::Aac)
            ui->lbInfo->setText(tr("Ready to convert"));
        ui->leSampleSize->setText(ConverterMessages::flvSampleSize(info.sampleBits));
        ui->leSampleRate->setText(ConverterMessages::flvSampleRate(info.sampleRate));
    } else if (const QString failure = ConverterMessages::flvInfoFailure(result);
               !failure.isEmpty()) {
        ui->lbInfo->setText(failure);
    }
    delete flvReader;
    flvReader = nullptr;
}

void Tolvik::on_cbCut_clicked() {
    ui->gbCut->setEnabled(ui->cbCut->isChecked());
}

void Tolvik::on_pbConvert_clicked() {
    const std::optional<Cut> cut =
        readCut(ui->cbCut->isChecked(), {ui->ptStartMin, ui->ptStartSec, ui->ptStartMs,
                                         ui->ptStopMin, ui->ptStopSec, ui->ptStopMs});
    if (!cut) {
        ui->lbInfo->setText(tr("Enter a valid number"));
        return;
    }
    MusicConversion conversion(InputKind::Flv);
    conversion.run(inputFile, conversionCut(*cut));
    ui->lbInfo->setText(conversion.message());
}

void Tolvik::on_cbCutMP4Converter_clicked() {
    ui->gbCutMP4Converter->setEnabled(ui->cbCutMP4Converter->isChecked());
}

void Tolvik::on_pBOpenMP4File_clicked() {
    openMp4File(
        QFileDialog::getOpenFileName(this, tr("Open an MP4 file"), QString(), tr("Files (*.mp4)")));
}

void Tolvik::openMp4File(const QString &path) {
    inputFile = path;
    ui->lbInfoMP4Converter->setText(tr("Ready to convert !"));
    ui->pbConvertMP4Converter->setEnabled(true);
    ui->leInputFileMP4Converter->setText(inputFile);
}

void Tolvik::on_pbConvertMP4Converter_clicked() {
    const std::optional<Cut> cut = readCut(ui->cbCutMP4Converter->isChecked(),
                                           {ui->ptStartMin_3, ui->ptStartSec_3, ui->ptStartMs_3,
                                            ui->ptStopMin_3, ui->ptStopSec_3, ui->ptStopMs_3});
    if (!cut) {
        ui->lbInfoMP4Converter->setText(tr("Enter a valid number"));
        return;
    }
    MusicConversion conversion;
    conversion.run(inputFile, conversionCut(*cut));
    ui->lbInfoMP4Converter->setText(conversion.message());
}

void Tolvik::restoreSettings() {
    const std::optional<Settings::Values> values = Settings::readOrCreate();
    if (!values)
        return;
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

void Tolvik::applyMusicChoice() {
    ui->cbCut2->setEnabled(true);
    if (ui->cbCut2->isChecked()) {
        ui->gbStart_2->setEnabled(true);
        ui->gbStop_2->setEnabled(true);
    }
    ui->cbKeep->setEnabled(true);
    ui->lbInfoDown->setText(
        QStringLiteral("Enter video URL, make selections and click 'Download and convert'"));
    ui->pbGet->setText(QStringLiteral("Download and convert"));
}

void Tolvik::applyVideoChoice() {
    ui->gbStart_2->setEnabled(false);
    ui->gbStop_2->setEnabled(false);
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
    const QString link = leVideoLink->text();
    if (link.isEmpty()) {
        warn(tr("Link field is empty!"));
        return;
    }
    if (!link.contains(QLatin1String("youtu"))) {
        warn(tr("Enter a youtube video URL!"));
        return;
    }
    ui->pbGet->setEnabled(false);
    folderButton->setEnabled(false);

    DownloadJobs::Request request;
    request.pageUrl = QUrl(videoInfoUrl(link));
    request.videoId = VideoLink::videoId(link);
    request.outputDir = outputDir;
    connectDownloader();
    request.getvideo = ui->rbVideo->isChecked();
    Settings::write(ui->rbAudio->isChecked(), outputDir, ui->cbKeep->isChecked());

    const bool cutWanted = ui->cbCut2->isChecked();
    if (cutWanted) {
        ui->cbCut2->setChecked(false);
        ui->gbStart_2->setEnabled(false);
        ui->gbStop_2->setEnabled(false);
    }
    const std::optional<Cut> cut =
        readCut(cutWanted, {ui->ptStartMin_2, ui->ptStartSec_2, ui->ptStartMs_2, ui->ptStopMin_2,
                            ui->ptStopSec_2, ui->ptStopMs_2});
    request.docut = cut && cut->wanted;
    request.starttime = cut ? int(cut->start) : 0;
    request.endtime = cut ? int(cut->end) : 0;
    request.dokeepvid = ui->cbKeep->isChecked();

    // A refused request keeps its link, so that the user can try again.
    QString refusal;
    if (!cut) {
        refusal = tr("Enter a valid number");
    } else if (refusal = outputDirProblem(); refusal.isEmpty()) {
        switch (jobs->start(request)) {
        case DownloadJobs::Start::Started:
            leVideoLink->setText(QString());
            return;
        case DownloadJobs::Start::AllSlotsBusy:
            refusal = tr("Currently 10 downloads are running at the same time. Wait for one to "
                         "finish");
            break;
        }
    }
    warn(refusal);
    ui->pbGet->setEnabled(true);
    folderButton->setEnabled(true);
}

QString Tolvik::outputDirProblem() const {
    const QString folder = outputDir.isEmpty() ? QDir::currentPath() : outputDir;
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
    if (!probe.open())
        return tr("Cannot write into the output folder %1. Choose another folder.")
            .arg(outputDirName());
    return QString();
}

QString Tolvik::outputDirName() const {
    return QDir::toNativeSeparators(outputDir.isEmpty() ? QDir::currentPath() : outputDir);
}

void Tolvik::connectDownloader() {
    using D = Downloader;
    static const decltype(&D::dlprogress1) progress[] = {
        &D::dlprogress1, &D::dlprogress2, &D::dlprogress3, &D::dlprogress4, &D::dlprogress5,
        &D::dlprogress6, &D::dlprogress7, &D::dlprogress8, &D::dlprogress9, &D::dlprogress10};
    static const decltype(&Tolvik::d1update) updates[] = {
        &Tolvik::d1update, &Tolvik::d2update, &Tolvik::d3update, &Tolvik::d4update,
        &Tolvik::d5update, &Tolvik::d6update, &Tolvik::d7update, &Tolvik::d8update,
        &Tolvik::d9update, &Tolvik::d10update};
    static const decltype(&D::dlfinit1) outcomes[] = {
        &D::dlfinit1, &D::dlfinit2, &D::dlfinit3, &D::dlfinit4, &D::dlfinit5,
        &D::dlfinit6, &D::dlfinit7, &D::dlfinit8, &D::dlfinit9, &D::dlfinit10};
    for (int i = 0; i < 10; ++i)
        connect(downloader.get(), progress[i], this, updates[i], Qt::UniqueConnection);
    for (const auto outcome : outcomes)
        connect(downloader.get(), outcome, this, &Tolvik::dfinish, Qt::UniqueConnection);
    connect(downloader.get(), &D::criticaldone, this, &Tolvik::getbuttonenable,
            Qt::UniqueConnection);
    connect(downloader.get(), &D::retrying, jobs, &DownloadJobs::retrying, Qt::UniqueConnection);
}

void Tolvik::cancelled(int slot) {
    jobs->cancel(slot);
}

void Tolvik::getbuttonenable(QString title, int downloadslotindex) {
    jobs->slotGiven(title, downloadslotindex);
    ui->pbGet->setEnabled(true);
}

void Tolvik::slotProgress(int slot, qint64 bytesRead, qint64 totalBytes) {
    jobs->progress(slot, bytesRead, totalBytes);
}

void Tolvik::dfinish(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                     int starttime, int endtime, int cstate, int slot) {
    // The job keeps its own context; the report only says which download ended and how.
    Q_UNUSED(down)
    Q_UNUSED(getvideo)
    Q_UNUSED(docut)
    Q_UNUSED(dokeepvid)
    Q_UNUSED(starttime)
    Q_UNUSED(endtime)
    jobs->outcome(localfile, cstate, slot);
}

void Tolvik::on_cbCut2_clicked() {
    const bool cut = ui->cbCut2->isChecked() && ui->rbAudio->isChecked();
    ui->gbStart_2->setEnabled(cut);
    ui->gbStop_2->setEnabled(cut);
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
    if (folder.isEmpty()) {
        outputDir.clear();
        ui->leOutputDir->setText(tr("No folder selected - Using current folder"));
    } else {
        // A path from the root or after a drive letter uses "/"; anything else "\".
        const qsizetype slash = folder.indexOf(QLatin1Char('/'));
        outputDir =
            folder + ((slash == 0 || slash == 2) ? QLatin1String("/") : QLatin1String("\\"));
        ui->leOutputDir->setText(outputDir);
    }
    ui->leOutputDir->setCursorPosition(0);
}

void Tolvik::on_pushButton_clicked() {
    jobs->removeFinished();
}
