#include "AacConfig.h"

namespace {
// Reads a configuration bit by bit, most significant first; past the end it reads zeros
// and says so.
class Bits {
public:
    explicit Bits(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
    uint32_t read(unsigned count) {
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++at_) {
            const size_t byte = at_ / 8;
            const unsigned bit = byte < bytes_.size() ? bytes_[byte] >> (7 - at_ % 8) & 1 : 0;
            value = value << 1 | bit;
        }
        return value;
    }
    bool overrun() const { return at_ > 8 * bytes_.size(); }

private:
    const std::vector<uint8_t> &bytes_;
    size_t at_ = 0;
};

uint32_t objectType(Bits &bits) {
    const uint32_t type = bits.read(5);
    return type == 31 ? 32 + bits.read(6) : type;
}

void samplingFrequency(Bits &bits) {
    if (bits.read(4) == 15)
        bits.read(24);
}

// The channels of a program configuration element: one for each single and LFE element,
// two for each channel pair.
unsigned programChannels(Bits &bits) {
    bits.read(4 + 2 + 4); // element tag, object type, sampling frequency index
    const uint32_t front = bits.read(4);
    const uint32_t side = bits.read(4);
    const uint32_t back = bits.read(4);
    const uint32_t lfe = bits.read(2);
    bits.read(3 + 4); // associated data and coupling channel elements
    for (unsigned mixdown : {4u, 4u, 3u})
        if (bits.read(1))
            bits.read(mixdown);
    unsigned channels = lfe;
    for (uint32_t i = 0; i < front + side + back; ++i) {
        channels += bits.read(1) ? 2 : 1;
        bits.read(4);
    }
    return channels;
}
} // namespace

unsigned AacConfig::channelCount(const std::vector<uint8_t> &config) {
    // By channel configuration 1 to 14; 0 and the reserved ones come from elsewhere.
    static constexpr unsigned counts[16] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24, 8, 0};
    Bits bits(config);
    uint32_t type = objectType(bits);
    samplingFrequency(bits);
    const uint32_t configuration = bits.read(4);
    if (counts[configuration] != 0)
        return counts[configuration];
    // Explicit SBR or PS: the extension's rate, then the core's object type.
    if (type == 5 || type == 29) {
        samplingFrequency(bits);
        type = objectType(bits);
    }
    // General audio object types carry the element in their specific configuration.
    const bool generalAudio =
        (type >= 1 && type <= 4) || type == 6 || type == 7 || (type >= 17 && type <= 23);
    if (configuration != 0 || !generalAudio)
        return 2;
    bits.read(1); // frame length
    if (bits.read(1))
        bits.read(14); // core coder delay
    bits.read(1);      // extension
    const unsigned channels = programChannels(bits);
    return bits.overrun() || channels == 0 ? 2 : channels;
}
