/*
 * Wraps one shared ConversionTexts, built with a translating callback, so every message comes out
 * in the window's language. Each method turns the std::string it gets back into a QString.
 */
#include "ConverterMessages.h"

#include "ConversionTexts.h"
#include "MusicConversion.h"

#include <QCoreApplication>

namespace {

// Looks sourceText up in the context "Tolvik" and returns the translation as a UTF-8 std::string.
std::string translated(const char *sourceText) {
    return QCoreApplication::translate("Tolvik", sourceText).toStdString();
}

// One instance for the program's whole run, created at static initialisation and given translated.
const ConversionTexts texts(translated);

} // namespace

QString ConverterMessages::outcome(const MusicConversion &conversion) {
    return result(conversion.result(), conversion.kind(), conversion.detail());
}

QString ConverterMessages::result(ConversionResult result, InputKind kind,
                                  const ConversionDetail &detail) {
    return QString::fromStdString(texts.result(result, kind, detail));
}

QString ConverterMessages::flvInfoFailure(ConversionResult result) {
    return QString::fromStdString(texts.flvInfoFailure(result));
}

QString ConverterMessages::flvSoundFormat(unsigned channelConfiguration, FlvSoundFormat format) {
    return QString::fromStdString(texts.flvSoundFormat(channelConfiguration, format));
}

QString ConverterMessages::flvSampleSize(int bits) {
    return QString::fromStdString(texts.flvSampleSize(bits));
}

QString ConverterMessages::flvSampleRate(uint32_t hertz) {
    return QString::fromStdString(texts.flvSampleRate(hertz));
}
