#include "FlvParser.h"

#include "BigEndian.h"

#include <algorithm>
#include <cstring>

namespace {
// "FLV", version 1, audio and video present, header size 9.
constexpr uint8_t expectedHeader[9] = {0x46, 0x4C, 0x56, 0x01, 0x05, 0x00, 0x00, 0x00, 0x09};
constexpr uint64_t firstTag = 13;
constexpr uint32_t tagHeaderSize = 11;
// Tag header, data, and the previous-tag-size field after it.
constexpr uint64_t tagOverhead = tagHeaderSize + 4;
constexpr uint8_t audioTag = 8;
constexpr int aacFormat = 10;
constexpr uint8_t sequenceHeader = 0;
constexpr uint8_t rawFrame = 1;
} // namespace

bool FlvParser::headerValid(ByteSource &file) {
    uint8_t header[9];
    return file.read(0, header, sizeof header) &&
           std::memcmp(header, expectedHeader, sizeof header) == 0;
}

bool FlvParser::readTag(ByteSource &file, uint64_t offset, Tag &tag) {
    const uint64_t available = file.size() - offset;
    uint8_t head[tagHeaderSize + 4];
    if (available < tagHeaderSize ||
        !file.read(offset, head, size_t(std::min<uint64_t>(sizeof head, available))))
        return false;
    tag.type = head[0];
    tag.dataSize = readBe24(head + 1);
    tag.timestamp = int32_t(readBe24(head + 4));
    if (tagHeaderSize + uint64_t(tag.dataSize) > available)
        return false;
    std::memcpy(tag.data, head + tagHeaderSize, std::min<uint32_t>(tag.dataSize, 4));
    return true;
}

void FlvParser::decodeAudioByte(uint8_t byte) {
    static constexpr int rates[4] = {55, 11, 22, 44};
    stereo_ = byte & 1;
    sampleBits_ = byte & 2 ? 16 : 8;
    rate_ = rates[(byte >> 2) & 3];
    const int format = byte >> 4;
    if (format <= 11)
        soundFormat_ = format + 1;
    else if (format >= 14)
        soundFormat_ = format - 1;
}

void FlvParser::inspect(ByteSource &file) {
    if (!headerValid(file)) {
        status_ = 1;
        return;
    }
    Tag tag;
    for (uint64_t offset = firstTag; offset < file.size() && readTag(file, offset, tag);
         offset += tag.dataSize + tagOverhead) {
        if (tag.type == audioTag && tag.dataSize > 0) {
            decodeAudioByte(tag.data[0]);
            return;
        }
    }
}

bool FlvParser::takeFrame(std::vector<ByteRange> &frames, uint64_t offset, uint32_t size) {
    // The music file addresses its frames with 32-bit offsets after an 8N + 2853 byte header.
    const uint64_t fileEnd = 8 * (uint64_t(frameCount_) + 1) + 2853 + mediaBytes_ + size;
    if (fileEnd > UINT32_MAX)
        return false;
    frames.push_back({offset, size});
    mediaBytes_ += size;
    ++frameCount_;
    return true;
}

void FlvParser::collect(ByteSource &file, std::vector<ByteRange> &frames, int32_t cutStart,
                        int32_t cutEnd, bool cut, uint8_t &c0, uint8_t &c1) {
    if (!headerValid(file)) {
        status_ = 1;
        return;
    }
    Tag tag;
    for (uint64_t offset = firstTag; offset < file.size() && readTag(file, offset, tag);
         offset += tag.dataSize + tagOverhead) {
        if (tag.type != audioTag || tag.dataSize == 0)
            continue;
        const bool aac = tag.data[0] >> 4 == aacFormat;
        const bool inCut = !cut || (cutStart <= tag.timestamp && tag.timestamp <= cutEnd);
        // The configuration holds for every frame, so it is taken wherever it lies.
        if (aac && tag.dataSize >= 2 && tag.data[1] == sequenceHeader) {
            if (tag.dataSize >= 4) {
                c0 = tag.data[2];
                c1 = tag.data[3];
            }
            if (inCut)
                status_ = 2;
            continue;
        }
        if (!inCut)
            continue;
        if (!aac) {
            status_ = 3;
            return;
        }
        status_ = 2;
        if (tag.dataSize >= 2 && tag.data[1] == rawFrame &&
            !takeFrame(frames, offset + tagHeaderSize + 2, tag.dataSize - 2))
            return;
    }
}
