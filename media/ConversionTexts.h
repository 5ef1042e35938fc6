#pragma once

#include "ConversionResult.h"
#include "InputKind.h"

#include <cstdint>
#include <string>

// The words for conversion results and FLV audio information, shared by the converter
// tabs and the command-line converter. Messages and unit texts pass through translate,
// whose context is the window's, "Tolvik"; channel and format names do not.
class ConversionTexts {
public:
    // The text shown for an English source text.
    using Translate = std::string (*)(const char *sourceText);

    explicit ConversionTexts(Translate translate = untranslated) : translate_(translate) {}

    // What a conversion of an input of that kind came to, with the reason of a refusal.
    std::string result(ConversionResult result, InputKind kind) const;
    // The message for a failed FLV information read, else empty.
    std::string flvInfoFailure(ConversionResult result) const;

    // "Stereo AAC", "Mono MP3", ...
    std::string flvSoundFormat(bool stereo, int formatCode) const;
    std::string flvSampleSize(int bits) const;
    // "44 kHz", "8 kHz", "5.5 kHz"; no rate (no audio found) reads "11 kHz".
    std::string flvSampleRate(uint32_t hertz) const;

private:
    static std::string untranslated(const char *sourceText) { return sourceText; }

    Translate translate_;
};
