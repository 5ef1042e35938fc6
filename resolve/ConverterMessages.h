#pragma once

#include <QString>
#include <cstdint>

// The texts that report converter results and FLV audio information, shared by the
// converter tabs and the command-line converter. Messages and unit texts are
// translated in the window's context "Tolvik"; channel and format names are not.
class ConverterMessages {
public:
    static QString mp4Result(uint32_t result);
    static QString flvResult(uint32_t result);
    // The message for a failed FLV information read (results 3 and 5), else empty.
    static QString flvInfoFailure(uint32_t result);

    // "Stereo AAC", "Mono MP3", ...
    static QString flvSoundFormat(bool stereo, int formatCode);
    static QString flvSampleSize(int bits);
    static QString flvSampleRate(int rateCode);
};
