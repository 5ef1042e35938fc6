#pragma once

#include "ConversionResult.h"
#include "FlvParser.h"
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
    // detail gives the figures of cut-short and partial results.
    std::string result(ConversionResult result, InputKind kind,
                       const ConversionDetail &detail = {}) const;
    // The message for a failed FLV information read, else empty.
    std::string flvInfoFailure(ConversionResult result) const;

    // "Stereo AAC", "Mono MP3", "5.1 AAC", ... by an AAC channel configuration.
    std::string flvSoundFormat(unsigned channelConfiguration, FlvSoundFormat format) const;
    std::string flvSampleSize(int bits) const;
    // "44 kHz", "8 kHz", "5.5 kHz"; no rate (no audio found) reads "11 kHz".
    std::string flvSampleRate(uint32_t hertz) const;

private:
    static std::string untranslated(const char *sourceText) { return sourceText; }

    Translate translate_;
};
