#include "Tolvik.h"

#include "ConverterMessages.h"
#include "CutTime.h"
#include "FileNameHelper.h"
#include "FlvConverter.h"
#include "LineEditButton.h"
#include "MediaPath.h"
#include "Mp4Converter.h"
#include "Settings.h"
#include "Ui_Tolvik.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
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

} // namespace

Tolvik::Tolvik(QWidget *parent) : QWidget(parent) {
    ui = new Ui_Tolvik;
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

    downloadTabSize = QSize(545, 635);
    flvTabSize = QSize(545, 450);
    mp4TabSize = QSize(545, 330);
    flvReader = nullptr;
    setFixedSize(downloadTabSize);

    ui->gbCut->setEnabled(false);
    ui->gbStart_2->setEnabled(false);
    ui->gbStop_2->setEnabled(false);

    folderButton = new QToolButton(ui->tab);
    const QPixmap folder(QStringLiteral("./images/folder.png"));
    folderButton->setIcon(QIcon(folder));
    folderButton->setIconSize(folder.size() * 2);
    folderButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    folderButton->setGeometry(460, 100, 60, 50);
    folderButton->setCursor(Qt::PointingHandCursor);

    const std::initializer_list<QWidget *> clickables = {
        ui->cbCut2, ui->cbCutMP4Converter, ui->cbKeep, ui->pbGet, ui->rbAudio, ui->rbVideo};
    for (QWidget *clickable : clickables)
        clickable->setCursor(Qt::PointingHandCursor);

    restoreSettings();
}

Tolvik::~Tolvik() {
    delete ui;
    ui = nullptr;
    delete leVideoLink;
    leVideoLink = nullptr;
    delete folderButton;
    folderButton = nullptr;
}

void Tolvik::on_tabWidget_currentChanged(int index) {
    if (index == 0)
        setFixedSize(downloadTabSize);
    else if (index == 1)
        setFixedSize(mp4TabSize);
    else
        setFixedSize(flvTabSize);
}

void Tolvik::on_pBOpenFile_clicked() {
    inputFile =
        QFileDialog::getOpenFileName(this, tr("Open a FLV file"), QString(), tr("Files (*.flv)"));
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
    inputFile =
        QFileDialog::getOpenFileName(this, tr("Open an MP4 file"), QString(), tr("Files (*.mp4)"));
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
