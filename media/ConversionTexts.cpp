/*
 * Turns conversion results and FLV audio details into the texts a user reads. Each message is an
 * English source text marked with QT_TRANSLATE_NOOP so that lupdate collects it, then passed
 * through translate_ at run time. Figures are put in with filled only after translation, so a
 * translated text keeps its own "%1" and "%2" where its language needs them. Channel layouts and
 * sound format names come from fixed tables and are never translated.
 */
#include "ConversionTexts.h"

#include <array>
#include <cstdio>

// lupdate finds the texts to translate by this marker; it leaves the text as it is.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace {

// text with "%1" (and "%2") replaced by the given words, once each.
std::string filled(std::string text, const std::string &first,
                   const std::string &second = std::string()) {
    // The pairs hold references, so the words are not copied for the loop.
    for (const auto &[marker, value] :
         {std::pair<const char *, const std::string &>{"%1", first},
          std::pair<const char *, const std::string &>{"%2", second}}) {
        // Only the first occurrence of each marker is replaced, and a text without it is returned
        // unchanged; "only %1 bytes are there !" with "512" gives "only 512 bytes are there !".
        const size_t at = text.find(marker);
        if (at != std::string::npos)
            text.replace(at, 2, value);
    }
    return text;
}

// Milliseconds as seconds with three decimals: 61500 reads "61.500".
std::string seconds(uint64_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(milliseconds) / 1000);
    return text;
}

} // namespace

std::string ConversionTexts::result(ConversionResult result, InputKind kind,
                                    const ConversionDetail &detail) const {
    // kind only chooses between FLV and MP4 wording; any kind other than Flv gets the MP4 text.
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
    case ConversionResult::InputIsFolder:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "This is a folder, not a file !"));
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
    case ConversionResult::CutShort:
        // When the announced size is not above what is present, no second figure is worth showing,
        // so the one-figure text is used.
        if (detail.bytesAnnounced <= detail.bytesPresent)
            return filled(translate_(QT_TRANSLATE_NOOP(
                              "Tolvik", "The file is cut short: only %1 bytes are there !")),
                          std::to_string(detail.bytesPresent));
        // For example, 4096 present of 10000 announced reads "only 4096 of 10000 bytes are there
        // !".
        return filled(translate_(QT_TRANSLATE_NOOP(
                          "Tolvik", "The file is cut short: only %1 of %2 bytes are there !")),
                      std::to_string(detail.bytesPresent), std::to_string(detail.bytesAnnounced));
    case ConversionResult::PartialCutShort:
        return filled(
            translate_(QT_TRANSLATE_NOOP("Tolvik", "Partial conversion: the file is cut short, "
                                                   "only its first %1 s of audio are there !")),
            seconds(detail.stoppedAtMs));
    case ConversionResult::PartialFormatChange:
        return filled(translate_(QT_TRANSLATE_NOOP(
                          "Tolvik", "Partial conversion: the audio format changes after %1 s "
                                    "of audio, only the part before it was converted !")),
                      seconds(detail.stoppedAtMs));
    case ConversionResult::NoFlvAudio:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "No audio in this FLV file !"));
    case ConversionResult::Encrypted:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "The audio of this MP4 file is encrypted !"));
    case ConversionResult::SplitEdits:
        return translate_(QT_TRANSLATE_NOOP(
            "Tolvik", "This MP4 file plays separate pieces of its audio one after another; "
                      "convert them one at a time with a cut !"));
    // Ready, and any value that matches none of the cases, falls through to the generic error text
    // below.
    case ConversionResult::Ready:
        break;
    }
    return translate_(QT_TRANSLATE_NOOP("Tolvik", "Error !"));
}

// Only three results have an information-read message; every other result, Written included, gives
// an empty string.
std::string ConversionTexts::flvInfoFailure(ConversionResult result) const {
    if (result == ConversionResult::NotThisFormat)
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Not a valid FLV file !"));
    if (result == ConversionResult::InputUnreadable)
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to read FLV file !"));
    if (result == ConversionResult::InputIsFolder)
        return this->result(result, InputKind::Flv);
    return std::string();
}

std::string ConversionTexts::flvSoundFormat(unsigned channelConfiguration,
                                            FlvSoundFormat format) const {
    // Indexed by the numeric value of FlvSoundFormat; an index past the table reads as its first
    // entry. Each name starts with a space so that it follows the layout name directly.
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
    // Configurations 0 and 8 or more read as "Stereo", as does 2; configuration 6 reads "5.1".
    const size_t layout = channelConfiguration < layouts.size() ? channelConfiguration : 0;
    return std::string(layouts[layout]) + formats[code < formats.size() ? code : 0];
}

std::string ConversionTexts::flvSampleSize(int bits) const {
    // 16 gives "16 bit".
    return std::to_string(bits) + translate_(QT_TRANSLATE_NOOP("Tolvik", " bit"));
}

std::string ConversionTexts::flvSampleRate(uint32_t hertz) const {
    // The four rates an FLV audio header can state get rounded labels; 0 shares the 11 kHz label.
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
    // %g keeps six significant digits and drops trailing zeros: 48000 gives "48", 7350 gives
    // "7.35".
    std::snprintf(kilohertz, sizeof kilohertz, "%g", hertz / 1000.0);
    return kilohertz + translate_(QT_TRANSLATE_NOOP("Tolvik", " kHz"));
}
