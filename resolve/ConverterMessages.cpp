/*
 * Turns converter results and FLV audio properties into texts for the user. Each message is marked
 * with QT_TRANSLATE_NOOP so that extraction tools find it, and it is translated at call time
 * through one helper in a single context. Channel layout and format names are joined untranslated.
 * The input kind only picks between FLV and MP4 wording for the results that both converters
 * share.
 */
#include "ConverterMessages.h"

#include <QCoreApplication>
#include <array>

namespace {

QString translated(const char *text) {
    return QCoreApplication::translate("Tolvik", text);
}

} // namespace

QString ConverterMessages::result(ConversionResult result, InputKind kind,
                                  const ConversionDetail &detail) {
    // Any kind but Flv takes the MP4 wording below.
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
    case ConversionResult::CutShort:
        // The total is shown only when it is above what is present: 500 present of 1000 announced
        // gives "only 500 of 1000 bytes", while 0 announced with 1000 present gives "only 1000
        // bytes".
        if (detail.bytesAnnounced <= detail.bytesPresent)
            return translated(QT_TRANSLATE_NOOP("Tolvik",
                                                "The file is cut short: only %1 bytes are there !"))
                .arg(detail.bytesPresent);
        return translated(QT_TRANSLATE_NOOP(
                              "Tolvik", "The file is cut short: only %1 of %2 bytes are there !"))
            .arg(detail.bytesPresent)
            .arg(detail.bytesAnnounced);
    case ConversionResult::PartialCutShort:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Partial conversion: the file is cut short, "
                                                      "only its first %1 s of audio are there !"))
            .arg(double(detail.stoppedAtMs) / 1000, 0, 'f', 3);
    case ConversionResult::PartialFormatChange:
        return translated(QT_TRANSLATE_NOOP("Tolvik",
                                            "Partial conversion: the audio format changes at %1 s, "
                                            "only the part before it was converted !"))
            .arg(double(detail.stoppedAtMs) / 1000, 0, 'f', 3);
    case ConversionResult::NoFlvAudio:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "No audio in this FLV file !"));
    case ConversionResult::Encrypted:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "The audio of this MP4 file is encrypted !"));
    // Ready, like any value the switch does not name, falls through to the generic error text.
    case ConversionResult::Ready:
        break;
    }
    return translated(QT_TRANSLATE_NOOP("Tolvik", "Error !"));
}

QString ConverterMessages::flvInfoFailure(ConversionResult result) {
    if (result == ConversionResult::NotThisFormat)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Not a valid FLV file !"));
    if (result == ConversionResult::InputUnreadable)
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Unable to read FLV file !"));
    // Every other result gives an empty string.
    return QString();
}

QString ConverterMessages::flvSoundFormat(unsigned channelConfiguration, FlvSoundFormat format) {
    // Indexed by the sound format code; each name starts with a space so that it can follow the
    // layout name directly.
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
    // AAC channel configurations 1 to 7; the rest are given elsewhere in the stream.
    static const std::array<const char *, 8> layouts{"Stereo", "Mono", "Stereo", "3.0",
                                                     "4.0",    "5.0",  "5.1",    "7.1"};
    const size_t code = size_t(format);
    // Out-of-range codes fall back to the first entry of each table: a channel configuration of 9
    // reads as "Stereo" and a format code of 15 as " Unknown format", while configuration 1 with
    // code 11 gives "Mono AAC".
    const size_t layout = channelConfiguration < layouts.size() ? channelConfiguration : 0;
    return QLatin1String(layouts[layout]) +
           QLatin1String(formats[code < formats.size() ? code : 0]);
}

QString ConverterMessages::flvSampleSize(int bits) {
    // Only the unit is translated, not the number before it, so 16 gives "16 bit".
    return QString::number(bits) + translated(QT_TRANSLATE_NOOP("Tolvik", " bit"));
}

QString ConverterMessages::flvSampleRate(uint32_t hertz) {
    switch (hertz) {
    case 5512:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "5.5 kHz"));
    // A rate of 0 is shown the same as 11025 Hz.
    case 0:
    case 11025:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "11 kHz"));
    case 22050:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "22 kHz"));
    case 44100:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "44 kHz"));
    default:
        // Any other rate is shown in kHz from the plain number: 48000 gives "48 kHz" and 22000
        // gives "22 kHz".
        return QString::number(hertz / 1000.0) + translated(QT_TRANSLATE_NOOP("Tolvik", " kHz"));
    }
}
