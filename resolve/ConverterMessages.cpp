#include "ConverterMessages.h"

#include "ConversionTexts.h"
#include "MusicConversion.h"

#include <QCoreApplication>

namespace {

std::string translated(const char *sourceText) {
    return QCoreApplication::translate("Tolvik", sourceText).toStdString();
}

const ConversionTexts texts(translated);

} // namespace

QString ConverterMessages::outcome(const MusicConversion &conversion) {
    return result(conversion.result(), conversion.kind());
}

QString ConverterMessages::result(ConversionResult result, InputKind kind) {
    return QString::fromStdString(texts.result(result, kind));
}

QString ConverterMessages::flvInfoFailure(ConversionResult result) {
    return QString::fromStdString(texts.flvInfoFailure(result));
}

QString ConverterMessages::flvSoundFormat(bool stereo, int formatCode) {
    return QString::fromStdString(texts.flvSoundFormat(stereo, formatCode));
}

QString ConverterMessages::flvSampleSize(int bits) {
    return QString::fromStdString(texts.flvSampleSize(bits));
}

QString ConverterMessages::flvSampleRate(uint32_t hertz) {
    return QString::fromStdString(texts.flvSampleRate(hertz));
}
