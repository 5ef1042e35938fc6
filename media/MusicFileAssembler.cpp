#include "MusicFileAssembler.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Writes of a megabyte are as quick as larger ones, and a smaller buffer costs fewer page
// faults to fill the first time.
constexpr uint64_t bufferLimit = 1 << 20;

class Buffer {
public:
    // Not cleared: every byte is written before it is stored.
    Buffer(uint64_t total, ByteSink &output)
        : size_(size_t(std::max<uint64_t>(1, std::min(total, bufferLimit)))),
          data_(new uint8_t[size_]), output_(output) {}

    bool append(const std::vector<uint8_t> &bytes) {
        // An empty part may have no storage at all.
        if (bytes.empty())
            return true;
        if (bytes.size() > room() && !flush())
            return false;
        if (bytes.size() > room())
            return output_.write(bytes.data(), bytes.size());
        std::memcpy(data_.get() + fill_, bytes.data(), bytes.size());
        fill_ += bytes.size();
        return true;
    }

    // Ranges that fit whole go to the input together; one longer than the room left is
    // copied in parts.
    ConversionResult copy(ByteSource &input, const std::vector<ByteRange> &ranges) {
        size_t next = 0;
        ByteRange part{0, 0};
        while (next < ranges.size() || part.length > 0) {
            if (room() == 0 && !flush())
                return ConversionResult::OutputUnwritable;
            if (part.length == 0 && ranges[next].length > room())
                part = ranges[next++];
            if (part.length > 0) {
                const size_t length = size_t(std::min<uint64_t>(part.length, room()));
                if (!input.read(part.offset, data_.get() + fill_, length))
                    return ConversionResult::InputUnreadable;
                fill_ += length;
                part.offset += length;
                part.length -= length;
                continue;
            }
            size_t end = next;
            uint64_t bytes = 0;
            while (end < ranges.size() && ranges[end].length <= room() - bytes)
                bytes += ranges[end++].length;
            if (!input.readRanges(ranges.data() + next, end - next, data_.get() + fill_))
                return ConversionResult::InputUnreadable;
            fill_ += size_t(bytes);
            next = end;
        }
        return ConversionResult::Written;
    }

    bool flush() {
        const bool ok = fill_ == 0 || output_.write(data_.get(), fill_);
        fill_ = 0;
        return ok;
    }

private:
    size_t room() const { return size_ - fill_; }

    size_t size_;
    std::unique_ptr<uint8_t[]> data_;
    size_t fill_ = 0;
    ByteSink &output_;
};
} // namespace

ConversionResult MusicFileAssembler::write(const MusicFileParts &parts, ByteSource &input,
                                           ByteSink &output) {
    uint64_t total = parts.header.size() + parts.tail.size();
    for (const ByteRange &range : parts.media)
        total += range.length;
    input.willRead(parts.media);
    Buffer buffer(total, output);
    if (!buffer.append(parts.header))
        return ConversionResult::OutputUnwritable;
    const ConversionResult result = buffer.copy(input, parts.media);
    if (result != ConversionResult::Written)
        return result;
    return buffer.append(parts.tail) && buffer.flush() ? ConversionResult::Written
                                                       : ConversionResult::OutputUnwritable;
}
