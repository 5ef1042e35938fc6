#include "ConverterMessages.h"

#include <QCoreApplication>
#include <array>

namespace {

QString translated(const char *text) {
    return QCoreApplication::translate("Tolvik", text);
}

} // namespace

QString ConverterMessages::result(ConversionResult result, InputKind kind) {
    const bool flv = kind == InputKind::Flv;
    switch (result) {
    case ConversionResult::NotRun:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Constructor called correctly !"));
    case ConversionResult::Written:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Conversion successful !"));
    case ConversionResult::OutputUnwritable:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Unable to open output file !"));
    case ConversionResult::InputUnreadable:
        return flv ? translated(QT_TRANSLATE_NOOP("Tolvik", "Unable to read input FLV file !"))
                   : translated(QT_TRANSLATE_NOOP("Tolvik", "Unable to read input MP4 file !"));
    case ConversionResult::NoAac:
        return flv ? translated(QT_TRANSLATE_NOOP("Tolvik", "Music format in FLV is not AAC !"))
                   : translated(QT_TRANSLATE_NOOP("Tolvik", "No AAC audio in this MP4 file !"));
    case ConversionResult::NotThisFormat:
        return flv ? translated(QT_TRANSLATE_NOOP("Tolvik", "Corrupted FLV file !"))
                   : translated(QT_TRANSLATE_NOOP("Tolvik", "Not an MP4 file !"));
    case ConversionResult::DamagedIndex:
        return translated(QT_TRANSLATE_NOOP(
            "Tolvik", "Error parsing MP4 file: its index is damaged or cut short !"));
    case ConversionResult::ReversedCut:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "The cut's stop is not after its start !"));
    case ConversionResult::EmptyCut:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "The cut holds no audio !"));
    }
    return translated(QT_TRANSLATE_NOOP("Tolvik", "Error !"));
}

QString ConverterMessages::flvInfoFailure(ConversionResult result) {
    if (result == ConversionResult::NotThisFormat)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Not a valid FLV file !"));
    if (result == ConversionResult::InputUnreadable)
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

QString ConverterMessages::flvSampleRate(uint32_t hertz) {
    switch (hertz) {
    case 5512:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "5.5 kHz"));
    case 0:
    case 11025:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "11 kHz"));
    case 22050:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "22 kHz"));
    case 44100:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "44 kHz"));
    default:
        return QString::number(hertz / 1000.0) + translated(QT_TRANSLATE_NOOP("Tolvik", " kHz"));
    }
}
