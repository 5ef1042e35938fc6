#pragma once

#include "ConversionResult.h"
#include "FlvParser.h"
#include "InputKind.h"

#include <QString>
#include <cstdint>

class MusicConversion;

// The texts of conversion results and FLV audio information as the window shows them:
// the words of ConversionTexts, translated in the window's context "Tolvik".
class ConverterMessages {
public:
    // What the conversion came to, with the reason of a refusal.
    static QString outcome(const MusicConversion &conversion);
    // What a conversion of an input of that kind came to, with the reason of a refusal.
    // detail gives the figures of cut-short and partial results.
    static QString result(ConversionResult result, InputKind kind,
                          const ConversionDetail &detail = {});
    // The message for a failed FLV information read, else empty.
    static QString flvInfoFailure(ConversionResult result);

    // "Stereo AAC", "Mono MP3", "5.1 AAC", ... by an AAC channel configuration.
    static QString flvSoundFormat(unsigned channelConfiguration, FlvSoundFormat format);
    static QString flvSampleSize(int bits);
    // "44 kHz", "8 kHz", "5.5 kHz"; no rate (no audio found) reads "11 kHz".
    static QString flvSampleRate(uint32_t hertz);
};
