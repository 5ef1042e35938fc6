#include "ConverterMessages.h"

#include <QCoreApplication>
#include <array>

namespace {

QString translated(const char *text) {
    return QCoreApplication::translate("Tolvik", text);
}

// Results 0 to 3 read the same on both tabs apart from the kind of input.
QString commonResult(uint32_t result, const char *unreadableInput) {
    switch (result) {
    case 0:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Constructor called correctly !"));
    case 1:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Conversion successful !"));
    case 2:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Unable to open output file !"));
    case 3:
        return translated(unreadableInput);
    default:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Error !"));
    }
}

} // namespace

QString ConverterMessages::mp4Result(uint32_t result) {
    if (result == 4)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Error parsing MP4 file !"));
    return commonResult(result, QT_TRANSLATE_NOOP("Tolvik", "Unable to read input MP4 file !"));
}

QString ConverterMessages::flvResult(uint32_t result) {
    if (result == 4)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Music format in FLV is not AAC !"));
    if (result == 5)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Corrupted FLV file !"));
    return commonResult(result, QT_TRANSLATE_NOOP("Tolvik", "Unable to read input FLV file !"));
}

QString ConverterMessages::flvInfoFailure(uint32_t result) {
    if (result == 5)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Not a valid FLV file !"));
    if (result == 3)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Unable to read FLV file !"));
    return QString();
}

QString ConverterMessages::flvSoundFormat(bool stereo, int formatCode) {
    static const std::array<const char *, 15> formats{
        " Unknown format",
        " Linear PCM,platform endian",
        " ADPCM",
        " MP3",
        " Linear PCM,little endian",
        " Nellymoser 16kHz mono",
        " Nellymoser 8kHz mono",
        " Nellymoser",
        " G.711 A-law PCM",
        " G.711 u-law PCM",
        " reserved",
        " AAC",
        " Speex",
        " MP3 8kHz",
        " Device-specific sound",
    };
    const bool known = formatCode > 0 && formatCode < int(formats.size());
    return QLatin1String(stereo ? "Stereo" : "Mono") +
           QLatin1String(formats[known ? formatCode : 0]);
}

QString ConverterMessages::flvSampleSize(int bits) {
    return QString::number(bits) + translated(QT_TRANSLATE_NOOP("Tolvik", " bit"));
}

QString ConverterMessages::flvSampleRate(int rateCode) {
    switch (rateCode) {
    case 55:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "5.5 kHz"));
    case 22:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "22 kHz"));
    case 44:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "44 kHz"));
    default:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "11 kHz"));
    }
}
