/*
 * Runs one converter tab on the window's existing widgets, an MP4 tab or an FLV tab by its kind. A
 * file arrives through open(), from the dialog or from outside; it is checked, kept in inputFile_
 * and, on the FLV tab, read for its audio format first. Convert reads the cut fields and hands
 * file and cut to a BackgroundConversion; its finished signal comes back to converted(), which
 * reports the outcome and names the written file in a label the constructor adds beside the cut
 * box. The Convert button stays disabled from the start of a conversion until its result arrives.
 */
#include "ConverterTab.h"

#include "BackgroundConversion.h"
#include "ConverterMessages.h"
#include "CutFields.h"
#include "MediaPath.h"
#include "MusicConversion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

QString translated(const char *text) {
    return QCoreApplication::translate("Tolvik", text);
}

} // namespace

ConverterTab::ConverterTab(QWidget *window, InputKind kind, const Widgets &widgets,
                           const AudioFields &audio)
    : QObject(window), window_(window), kind_(kind), widgets_(widgets), audio_(audio),
      conversion_(new BackgroundConversion(this)) {
    connect(conversion_, &BackgroundConversion::finished, this, &ConverterTab::converted);
    connect(widgets.open, &QPushButton::clicked, this, &ConverterTab::chooseFile);
    connect(widgets.cut, &QCheckBox::clicked, widgets.cutGroup, &QWidget::setEnabled);
    connect(widgets.convert, &QPushButton::clicked, this, &ConverterTab::convert);

    // Beside the cut box, which leaves that room free on both tabs.
    const QRect cutBox = widgets.cutGroup->geometry();
    // The label starts 12 pixels right of the cut box and reaches the right edge of the Convert
    // button: a box ending at x 200 and a button ending at x 400 give a label at 212, 188 wide.
    const int left = cutBox.right() + 12;
    written_ = new QLabel(widgets.cutGroup->parentWidget());
    written_->setObjectName(widgets.cutGroup->objectName() + QStringLiteral("Written"));
    written_->setGeometry(left, cutBox.top() + 8, widgets.convert->geometry().right() - left,
                          cutBox.height() - 8);
    written_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    written_->setTextFormat(Qt::RichText);
    written_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label starts empty and hidden until a conversion writes a file.
    showWritten(QString());
    // The link's href is not read; every click opens the folder of whatever file writtenFile_
    // names at that moment.
    connect(written_, &QLabel::linkActivated, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(writtenFile_).absolutePath()));
    });
}

QWidget *ConverterTab::writtenLabel() const {
    return written_;
}

void ConverterTab::showWritten(const QString &path) {
    writtenFile_ = path;
    if (path.isEmpty()) {
        written_->clear();
        written_->setToolTip(QString());
        // Hidden, it is no Tab stop.
        written_->hide();
        return;
    }
    // Shown in bold, so measured in bold.
    QFont bold = written_->font();
    bold.setBold(true);
    // Eliding in the middle keeps both the start of the name and its extension inside the label's
    // width.
    const QString name = QFontMetrics(bold).elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle,
                                                       written_->width());
    // The label is rich text, so the escaping keeps a '<' or '&' in a file name from being read as
    // markup.
    written_->setText(translated("Saved as:") + QStringLiteral("<br><b>") + name.toHtmlEscaped() +
                      QStringLiteral("</b><br><br><a href=\"folder\">") +
                      translated("Show in folder") + QStringLiteral("</a>"));
    written_->setToolTip(QDir::toNativeSeparators(path));
    written_->show();
}

void ConverterTab::chooseFile() {
    // Both branches hand their result to open(), which ignores the empty string a cancelled dialog
    // returns.
    open(kind_ == InputKind::Flv
             ? QFileDialog::getOpenFileName(window_, translated("Open a FLV file"), QString(),
                                            translated("Files (*.flv)"))
             : QFileDialog::getOpenFileName(window_, translated("Open an MP4 file"), QString(),
                                            translated("Files (*.mp4 *.m4v *.f4v)")));
}

void ConverterTab::open(const QString &path) {
    // A cancelled dialog changes nothing.
    if (path.isEmpty())
        return;
    // A file that cannot be read is never ready to convert.
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
        // A folder gets its own message; a missing file and an unreadable one both get
        // InputUnreadable.
        const ConversionResult refusal = QFileInfo(path).isDir()
                                             ? ConversionResult::InputIsFolder
                                             : ConversionResult::InputUnreadable;
        // inputFile_ is left as it was, so a file opened earlier can still be converted.
        widgets_.message->setText(kind_ == InputKind::Flv
                                      ? ConverterMessages::flvInfoFailure(refusal)
                                      : ConverterMessages::result(refusal, kind_));
        return;
    }
    inputFile_ = path;
    // A new input clears the previous "Saved as" note, and Convert is enabled only if no
    // conversion is under way, since converted() re-enables it when one finishes.
    showWritten(QString());
    widgets_.convert->setEnabled(!conversion_->isRunning());
    if (kind_ == InputKind::Flv) {
        widgets_.message->setText(translated("Select a FLV file containing AAC audio"));
        // On the FLV tab the path reaches the file field only once showAudio has read the file;
        // the MP4 tab shows it at once.
        showAudio();
    } else {
        widgets_.message->setText(translated("Ready to convert !"));
        widgets_.file->setText(inputFile_);
    }
}

void ConverterTab::showAudio() {
    MusicConversion reader;
    const ConversionResult result = reader.readFlvInfo(MediaPath::converterPath(inputFile_));
    // Only Written counts as a successful read here.
    if (result != ConversionResult::Written) {
        // The fields keep what they showed.
        if (const QString failure = ConverterMessages::flvInfoFailure(result); !failure.isEmpty())
            widgets_.message->setText(failure);
        return;
    }
    const FlvAudioInfo &info = reader.flvInfo();
    widgets_.file->setText(inputFile_);
    audio_.soundFormat->setText(
        ConverterMessages::flvSoundFormat(info.channelConfiguration, info.soundFormat));
    // Only AAC sound replaces the prompt with "Ready to convert"; other formats keep it, with
    // their format shown in the field.
    if (info.soundFormat == FlvSoundFormat::Aac)
        widgets_.message->setText(translated("Ready to convert"));
    audio_.sampleSize->setText(ConverterMessages::flvSampleSize(info.sampleBits));
    audio_.sampleRate->setText(ConverterMessages::flvSampleRate(info.sampleRate));
}

void ConverterTab::convert() {
    // With the Cut box unchecked the reading holds no cut and no refusal, so the whole file is
    // converted.
    const CutFields::Reading reading = widgets_.cutFields->read(widgets_.cut->isChecked());
    if (reading.refusal != CutFields::Refusal::None) {
        widgets_.message->setText(CutFields::refusalText(reading.refusal));
        return;
    }
    // Disabled here and enabled again only in converted().
    widgets_.convert->setEnabled(false);
    widgets_.message->setText(translated("Converting ..."));
    conversion_->start(kind_, inputFile_, reading.cut);
}

void ConverterTab::converted(const MusicConversion &conversion) {
    // Runs when the background conversion finishes; the message and the written file both come
    // from the finished MusicConversion.
    widgets_.message->setText(ConverterMessages::outcome(conversion));
    showWritten(MediaPath::fromConverterPath(conversion.outputPath()));
    widgets_.convert->setEnabled(true);
}
