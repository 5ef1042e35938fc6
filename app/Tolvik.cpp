#include "Tolvik.h"

#include "ConverterFile.h"
#include "ConverterMessages.h"
#include "CutTime.h"
#include "DownloadInfoBox.h"
#include "Downloader.h"
#include "DropFilter.h"
#include "FileNameHelper.h"
#include "FlvConverter.h"
#include "InfoPageParser.h"
#include "LineEditButton.h"
#include "MediaPath.h"
#include "Mp4Converter.h"
#include "PictureFile.h"
#include "Settings.h"
#include "Ui_Tolvik.h"
#include "VideoLink.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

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
// converters decide what a negative or reversed cut means.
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

// Both converters take the same arguments; the music file goes next to its input,
// tagged from an "Artist - Title" file name.
template <typename Converter>
void convertFile(Converter &converter, const QString &inputPath, const Cut &cut) {
    QString artist;
    QString title;
    FileNameHelper().splitArtistTitle(inputPath, artist, title);
    converter.convert(MediaPath::converterBytes(inputPath).constData(),
                      MediaPath::converterBytes(MediaPath::musicFileFor(inputPath)).constData(),
                      cut.start, cut.end, cut.wanted, title.toUtf8().constData(),
                      artist.toUtf8().constData());
}

// Each entry takes this much of the list's height.
const int entryHeight = 120;
const int listWidth = 491;

// The information page of a job is saved as "data.txt" or a numbered variant; its entry
// shows no title. Only the file name counts: a video or a folder called "Data" keeps it.
bool isPageFile(const QString &path) {
    static const QRegularExpression pageFile(QStringLiteral("^data(\\(\\d+\\))?\\.txt$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const qsizetype nameStart =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    return pageFile.match(QStringView(path).mid(nameStart)).hasMatch();
}

void finishEntry(DownloadInfoBox *entry, int state) {
    if (!entry)
        return;
    entry->setstate(state);
    entry->clearstatus();
    entry->disablecancel();
}

} // namespace

Tolvik::Tolvik(QWidget *parent) : QWidget(parent) {
    ui = new Ui_Tolvik;
    ui->setupUi(this);

    listLayout = new QVBoxLayout;
    listWidget = new QWidget;
    listWidget->setLayout(listLayout);
    ui->scrollAreaDownloads->setWidgetResizable(false);
    ui->scrollAreaDownloads->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->scrollAreaDownloads->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->scrollAreaDownloads->setWidget(listWidget);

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

    downloader = new Downloader;

    downloadTabSize = QSize(545, 635);
    flvTabSize = QSize(545, 450);
    mp4TabSize = QSize(545, 330);
    flvReader = nullptr;
    setFixedSize(downloadTabSize);

    ui->gbCut->setEnabled(false);
    ui->gbStart_2->setEnabled(false);
    ui->gbStop_2->setEnabled(false);

    entries = nullptr;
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

    const std::initializer_list<QWidget *> clickables = {
        ui->cbCut2, ui->cbCutMP4Converter, ui->cbKeep, ui->pbGet, ui->rbAudio, ui->rbVideo};
    for (QWidget *clickable : clickables)
        clickable->setCursor(Qt::PointingHandCursor);

    separatorCapacity = 20;
    separatorCount = 0;
    separators = new QFrame *[separatorCapacity]();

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
    while (entries) {
        DownloadInfoBox *entry = entries;
        entries = entry->next;
        delete entry;
    }
    delete ui;
    ui = nullptr;
    // Downloads still in flight end here without a report.
    delete downloader;
    downloader = nullptr;
    delete leVideoLink;
    leVideoLink = nullptr;
    delete folderButton;
    folderButton = nullptr;
    // The lines themselves belong to listWidget.
    delete[] separators;
    separators = nullptr;
    delete listLayout;
    listLayout = nullptr;
    delete listWidget;
    listWidget = nullptr;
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
    const uint32_t result = flvReader->result();
    if (result == 1) {
        ui->leFile->setText(inputFile);
        ui->leSoundformat->setText(
            ConverterMessages::flvSoundFormat(flvReader->isStereo(), flvReader->soundFormat()));
        if (flvReader->soundFormat() == 11)
            ui->lbInfo->setText(tr("Ready to convert"));
        ui->leSampleSize->setText(ConverterMessages::flvSampleSize(flvReader->sampleBits()));
        ui->leSampleRate->setText(ConverterMessages::flvSampleRate(flvReader->rateKHz()));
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
    flvReader = new FlvConverter;
    const std::optional<Cut> cut =
        readCut(ui->cbCut->isChecked(), {ui->ptStartMin, ui->ptStartSec, ui->ptStartMs,
                                         ui->ptStopMin, ui->ptStopSec, ui->ptStopMs});
    if (cut) {
        convertFile(*flvReader, inputFile, *cut);
        ui->lbInfo->setText(ConverterMessages::flvResult(flvReader->result()));
    } else {
        ui->lbInfo->setText(tr("Enter a valid number"));
    }
    delete flvReader;
    flvReader = nullptr;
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
    Mp4Converter converter;
    convertFile(converter, inputFile, *cut);
    ui->lbInfoMP4Converter->setText(ConverterMessages::mp4Result(converter.result()));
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
    QString text = leVideoLink->text();
    if (text.isEmpty()) {
        warn(tr("Link field is empty!"));
        return;
    }
    if (!text.contains(QLatin1String("youtu"))) {
        warn(tr("Enter a youtube video URL!"));
        return;
    }
    text = videoInfoUrl(text);
    leVideoLink->setText(QString());
    ui->pbGet->setEnabled(false);
    folderButton->setEnabled(false);

    const QUrl url(text);
    QString pagePath = outputDir + QLatin1String("data.txt");
    FileNameHelper().makeOutputName(pagePath, false);
    // The window is the file's parent, so that a download still running when it closes does
    // not leave its file object behind.
    auto page = std::make_unique<QFile>(pagePath, this);
    connectDownloader();
    const bool getvideo = ui->rbVideo->isChecked();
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
    if (!cut) {
        warn(tr("Enter a valid number"));
        ui->pbGet->setEnabled(true);
        folderButton->setEnabled(true);
        return;
    }
    const bool dokeepvid = ui->cbKeep->isChecked();

    if (!downloader->startDownload(url, page.get(), getvideo, cut->wanted, dokeepvid,
                                   int(cut->start), int(cut->end), 0)) {
        warn(tr("Currently 10 downloads are running at the same time. Wait for one to finish"));
        ui->pbGet->setEnabled(true);
        folderButton->setEnabled(true);
        return;
    }
    // The job's outcome hands the file back to dfinish.
    page.release();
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
        connect(downloader, progress[i], this, updates[i], Qt::UniqueConnection);
    for (const auto outcome : outcomes)
        connect(downloader, outcome, this, &Tolvik::dfinish, Qt::UniqueConnection);
    connect(downloader, &D::criticaldone, this, &Tolvik::getbuttonenable, Qt::UniqueConnection);
}

void Tolvik::cancelled(int slot) {
    downloader->cancelslot(slot);
}

void Tolvik::getbuttonenable(QString title, int downloadslotindex) {
    if (isPageFile(title))
        title.clear();

    DownloadInfoBox *entry =
        entryAwaitingSlot ? entryAwaitingSlot : currentEntry(downloadslotindex);
    entryAwaitingSlot = nullptr;
    if (entry) {
        entry->slot = downloadslotindex;
        entry->restarttimer();
        entry->settitle(title);
        entry->setstate(1);
    } else {
        entry = new DownloadInfoBox(this, title, downloadslotindex);
        connect(entry, &DownloadInfoBox::cancelpushed, this, &Tolvik::cancelled,
                Qt::UniqueConnection);
        appendEntry(entry);
        entry->setstate(0);
    }
    ui->pbGet->setEnabled(true);
}

void Tolvik::slotProgress(int slot, qint64 bytesRead, qint64 totalBytes) {
    if (DownloadInfoBox *entry = currentEntry(slot))
        entry->updateprogress(bytesRead, totalBytes);
}

DownloadInfoBox *Tolvik::currentEntry(int slot) const {
    for (DownloadInfoBox *entry = entries; entry; entry = entry->next) {
        if (entry->slot == slot && entry->state != 3)
            return entry;
    }
    return nullptr;
}

void Tolvik::appendEntry(DownloadInfoBox *entry) {
    if (listLayout->count() > 0) {
        auto *line = new QFrame;
        appendSeparator(line);
        line->setFrameShape(QFrame::HLine);
        line->setLineWidth(1);
        listLayout->addWidget(line);
    }
    listLayout->addWidget(entry);
    fitListToEntries();
    entry->next = entries;
    entries = entry;
}

void Tolvik::appendSeparator(QFrame *line) {
    if (separatorCount == separatorCapacity) {
        const int capacity = separatorCapacity * 2;
        auto **grown = new QFrame *[capacity]();
        std::copy(separators, separators + separatorCount, grown);
        delete[] separators;
        separators = grown;
        separatorCapacity = capacity;
    }
    separators[separatorCount++] = line;
}

void Tolvik::fitListToEntries() {
    // n entries and their n - 1 lines: n * entryHeight; an empty list keeps one entry's room.
    listWidget->resize(listWidth, (listLayout->count() / 2) * entryHeight + entryHeight);
}

void Tolvik::dfinish(Downloader *down, QFile *localfile, bool getvideo, bool docut, bool dokeepvid,
                     int starttime, int endtime, int cstate, int slot) {
    switch (cstate) {
    case 1:
        pageSaved(down, localfile, getvideo, docut, dokeepvid, starttime, endtime, slot);
        return;
    case 2:
        if (getvideo) {
            // The video file is the result.
            delete localfile;
            down->freeslot(slot);
            if (DownloadInfoBox *entry = currentEntry(slot)) {
                entry->setstate(3);
                entry->disablecancel();
            }
        } else {
            const QString video = localfile->fileName();
            delete localfile;
            down->freeslot(slot);
            convertToMusic(video, docut, dokeepvid, starttime, endtime, slot);
        }
        return;
    case 4:
    case -1:
        folderButton->setEnabled(true);
        localfile->remove();
        delete localfile;
        down->freeslot(slot);
        finishEntry(currentEntry(slot), cstate == 4 ? 6 : 7);
        return;
    default:
        return;
    }
}

void Tolvik::pageSaved(Downloader *down, QFile *page, bool getvideo, bool docut, bool dokeepvid,
                       int starttime, int endtime, int slot) {
    QList<QString> links;
    QString title = QStringLiteral("Video");
    InfoPageParser().parsePage(page->fileName(), links, title);
    QString path = outputDir + title;
    folderButton->setEnabled(true);
    page->remove();
    delete page;
    down->freeslot(slot);

    DownloadInfoBox *entry = currentEntry(slot);
    const QString link = links.value(getvideo ? 0 : 1);
    if (link.isEmpty()) {
        finishEntry(entry, 4);
        return;
    }

    const QUrl url = QUrl::fromEncoded(link.toUtf8());
    FileNameHelper().makeOutputName(path, getvideo);
    auto stream = std::make_unique<QFile>(path, this);
    ui->pbGet->setEnabled(false);
    // The stream may be given another slot than the page had; the job keeps its entry.
    entryAwaitingSlot = entry;
    const bool started =
        down->startDownload(url, stream.get(), getvideo, docut, dokeepvid, starttime, endtime, 1);
    entryAwaitingSlot = nullptr;
    if (started) {
        stream.release();
        return;
    }
    // The stream file cannot be created: the job ends here, visibly.
    finishEntry(entry, 7);
    ui->pbGet->setEnabled(true);
}

void Tolvik::convertToMusic(const QString &video, bool docut, bool dokeepvid, int starttime,
                            int endtime, int slot) {
    QString music = video;
    QString artist;
    QString title;
    const FileNameHelper names;
    names.makeOutputName(music, false);
    names.splitArtistTitle(music, artist, title);

    DownloadInfoBox *entry = currentEntry(slot);
    if (entry) {
        entry->setstate(2);
        // The conversion holds the event loop; show "Converting" before it starts.
        entry->repaint();
    }

    // The file system's own bytes, so that titles in any script reach the converter intact.
    const QByteArray input = MediaPath::converterBytes(video);
    const QByteArray output = MediaPath::converterBytes(music);
    Mp4Converter converter;
    converter.convert(input.constData(), output.constData(), static_cast<uint32_t>(starttime),
                      static_cast<uint32_t>(endtime), docut, title.toUtf8().constData(),
                      artist.toUtf8().constData());
    if (entry) {
        if (converter.result() == 1) {
            entry->setstate(3);
        } else {
            entry->setstate(5);
            entry->clearstatus();
        }
        entry->disablecancel();
    }
    if (!dokeepvid)
        QFile::remove(video);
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
    for (;;) {
        DownloadInfoBox *previous = nullptr;
        DownloadInfoBox *entry = entries;
        while (entry && entry->state != 3) {
            previous = entry;
            entry = entry->next;
        }
        if (!entry)
            return;
        removeFinishedEntry(entry);
        (previous ? previous->next : entries) = entry->next;
        delete entry;
    }
}

void Tolvik::removeFinishedEntry(DownloadInfoBox *entry) {
    // The line above the entry, or below it for the topmost one: the (p / 2)-th live line, or
    // the first.
    const int position = listLayout->indexOf(entry);
    int wanted = position >= 2 ? position / 2 : 1;
    for (int i = 0; i < separatorCount; ++i) {
        if (separators[i] && --wanted == 0) {
            listLayout->removeWidget(separators[i]);
            delete separators[i];
            separators[i] = nullptr;
            break;
        }
    }
    listLayout->removeWidget(entry);
    fitListToEntries();
}
