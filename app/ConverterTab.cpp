#include "ConverterTab.h"

#include "ConverterMessages.h"
#include "CutFields.h"
#include "MediaPath.h"
#include "MusicConversion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The FLV sound format code of AAC.
const int aacFormat = 11;

QString tr(const char *text) {
    return QCoreApplication::translate("Tolvik", text);
}

} // namespace

ConverterTab::ConverterTab(InputKind kind, const Widgets &widgets, const AudioFields &audio)
    : kind_(kind), widgets_(widgets), audio_(audio) {}

void ConverterTab::chooseFile(QWidget *dialogParent) {
    open(kind_ == InputKind::Flv
             ? QFileDialog::getOpenFileName(dialogParent, tr("Open a FLV file"), QString(),
                                            tr("Files (*.flv)"))
             : QFileDialog::getOpenFileName(dialogParent, tr("Open an MP4 file"), QString(),
                                            tr("Files (*.mp4)")));
}

void ConverterTab::open(const QString &path) {
    inputFile_ = path;
    widgets_.convert->setEnabled(true);
    if (kind_ == InputKind::Flv) {
        widgets_.message->setText(tr("Select a FLV file containing AAC audio"));
        showAudio();
    } else {
        widgets_.message->setText(tr("Ready to convert !"));
        widgets_.file->setText(inputFile_);
    }
}

void ConverterTab::showAudio() {
    MusicConversion reader;
    const ConversionResult result = reader.readFlvInfo(MediaPath::converterPath(inputFile_));
    if (result != ConversionResult::Written) {
        // The fields keep what they showed.
        if (const QString failure = ConverterMessages::flvInfoFailure(result); !failure.isEmpty())
            widgets_.message->setText(failure);
        return;
    }
    const FlvAudioInfo &info = reader.flvInfo();
    widgets_.file->setText(inputFile_);
    audio_.soundFormat->setText(ConverterMessages::flvSoundFormat(info.stereo, info.soundFormat));
    if (info.soundFormat == aacFormat)
        widgets_.message->setText(tr("Ready to convert"));
    audio_.sampleSize->setText(ConverterMessages::flvSampleSize(info.sampleBits));
    audio_.sampleRate->setText(ConverterMessages::flvSampleRate(info.sampleRate));
}

void ConverterTab::followCutBox() {
    widgets_.cutGroup->setEnabled(widgets_.cut->isChecked());
}

void ConverterTab::convert() {
    const CutFields::Reading reading = widgets_.cutFields->read(widgets_.cut->isChecked());
    if (reading.refusal != CutFields::Refusal::None) {
        widgets_.message->setText(CutFields::refusalText(reading.refusal));
        return;
    }
    MusicConversion conversion(kind_);
    conversion.run(MediaPath::converterPath(inputFile_), reading.cut);
    widgets_.message->setText(ConverterMessages::outcome(conversion));
}
