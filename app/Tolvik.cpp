#include "Tolvik.h"

#include "LineEditButton.h"
#include "Settings.h"
#include "Ui_Tolvik.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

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
