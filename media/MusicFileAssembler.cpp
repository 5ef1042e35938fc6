#include "MusicFileAssembler.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint64_t bufferLimit = 4 << 20;

class Buffer {
public:
    Buffer(uint64_t total, ByteSink &output)
        : data_(size_t(std::max<uint64_t>(1, std::min(total, bufferLimit)))), output_(output) {}

    bool append(const std::vector<uint8_t> &bytes) {
        if (bytes.size() > room() && !flush())
            return false;
        if (bytes.size() > room())
            return output_.write(bytes.data(), bytes.size());
        std::memcpy(data_.data() + fill_, bytes.data(), bytes.size());
        fill_ += bytes.size();
        return true;
    }

    ConversionResult copy(ByteSource &input, ByteRange range) {
        while (range.length > 0) {
            if (room() == 0 && !flush())
                return ConversionResult::OutputUnwritable;
            const size_t length = size_t(std::min<uint64_t>(range.length, room()));
            if (!input.read(range.offset, data_.data() + fill_, length))
                return ConversionResult::InputUnreadable;
            fill_ += length;
            range.offset += length;
            range.length -= length;
        }
        return ConversionResult::Written;
    }

    bool flush() {
        const bool ok = fill_ == 0 || output_.write(data_.data(), fill_);
        fill_ = 0;
        return ok;
    }

private:
    size_t room() const { return data_.size() - fill_; }

    std::vector<uint8_t> data_;
    size_t fill_ = 0;
    ByteSink &output_;
};
} // namespace

ConversionResult MusicFileAssembler::write(const MusicFileParts &parts, ByteSource &input,
                                           ByteSink &output) {
    uint64_t total = parts.header.size() + parts.tail.size();
    for (const ByteRange &range : parts.media)
        total += range.length;
    Buffer buffer(total, output);
    if (!buffer.append(parts.header))
        return ConversionResult::OutputUnwritable;
    for (const ByteRange &range : parts.media) {
        const ConversionResult result = buffer.copy(input, range);
        if (result != ConversionResult::Written)
            return result;
    }
    return buffer.append(parts.tail) && buffer.flush() ? ConversionResult::Written
                                                       : ConversionResult::OutputUnwritable;
}
