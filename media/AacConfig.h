#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What an AudioSpecificConfig says.
class AacConfig {
    static constexpr uint32_t rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                           22050, 16000, 12000, 11025, 8000,  7350};

public:
    // Sample rate of the sampling frequency index; 44100 for the indexes 13 to 15.
    static uint32_t sampleRate(uint8_t c0, uint8_t c1) {
        const unsigned index = unsigned((c0 & 7) << 1 | c1 >> 7);
        return index < 13 ? rates[index] : 44100;
    }
    // Whether a timescale counts samples of one of the sampling frequencies.
    static bool isSampleRate(uint32_t timescale) {
        for (uint32_t rate : rates)
            if (rate == timescale)
                return true;
        return false;
    }
    // The channel configuration: 1 mono, 2 stereo, 0 given elsewhere.
    static unsigned channels(uint8_t c1) { return (c1 >> 3) & 0xF; }
    // How many channels a whole AudioSpecificConfig gives, those of a program configuration
    // element too; 2 when it cannot be read.
    static unsigned channelCount(const std::vector<uint8_t> &config);
};
