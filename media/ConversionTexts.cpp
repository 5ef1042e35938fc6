#include "ConversionTexts.h"

#include <array>
#include <cstdio>

// lupdate finds the texts to translate by this marker; it leaves the text as it is.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

std::string ConversionTexts::result(ConversionResult result, InputKind kind) const {
    const bool flv = kind == InputKind::Flv;
    switch (result) {
    case ConversionResult::NotRun:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Constructor called correctly !"));
    case ConversionResult::Written:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Conversion successful !"));
    case ConversionResult::OutputUnwritable:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to open output file !"));
    case ConversionResult::InputUnreadable:
        return flv ? translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to read input FLV file !"))
                   : translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to read input MP4 file !"));
    case ConversionResult::NoAac:
        return flv ? translate_(QT_TRANSLATE_NOOP("Tolvik", "Music format in FLV is not AAC !"))
                   : translate_(QT_TRANSLATE_NOOP("Tolvik", "No AAC audio in this MP4 file !"));
    case ConversionResult::NotThisFormat:
        return flv ? translate_(QT_TRANSLATE_NOOP("Tolvik", "Corrupted FLV file !"))
                   : translate_(QT_TRANSLATE_NOOP("Tolvik", "Not an MP4 file !"));
    case ConversionResult::DamagedIndex:
        return translate_(QT_TRANSLATE_NOOP(
            "Tolvik", "Error parsing MP4 file: its index is damaged or cut short !"));
    case ConversionResult::ReversedCut:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "The cut's stop is not after its start !"));
    case ConversionResult::EmptyCut:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "The cut holds no audio !"));
    }
    return translate_(QT_TRANSLATE_NOOP("Tolvik", "Error !"));
}

std::string ConversionTexts::flvInfoFailure(ConversionResult result) const {
    if (result == ConversionResult::NotThisFormat)
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Not a valid FLV file !"));
    if (result == ConversionResult::InputUnreadable)
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to read FLV file !"));
    return std::string();
}

std::string ConversionTexts::flvSoundFormat(bool stereo, int formatCode) const {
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
    return std::string(stereo ? "Stereo" : "Mono") + formats[known ? formatCode : 0];
}

std::string ConversionTexts::flvSampleSize(int bits) const {
    return std::to_string(bits) + translate_(QT_TRANSLATE_NOOP("Tolvik", " bit"));
}

std::string ConversionTexts::flvSampleRate(uint32_t hertz) const {
    switch (hertz) {
    case 5512:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "5.5 kHz"));
    case 0:
    case 11025:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "11 kHz"));
    case 22050:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "22 kHz"));
    case 44100:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "44 kHz"));
    default:
        break;
    }
    // Six significant digits, without trailing zeros: 8000 Hz is "8", 11024 Hz "11.024".
    char kilohertz[32];
    std::snprintf(kilohertz, sizeof kilohertz, "%g", hertz / 1000.0);
    return kilohertz + translate_(QT_TRANSLATE_NOOP("Tolvik", " kHz"));
}
