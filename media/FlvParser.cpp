#include "FlvParser.h"

#include "AacConfig.h"
#include "BigEndian.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint8_t audioPresent = 4;
constexpr uint32_t minimumHeaderSize = 9;
constexpr uint32_t tagHeaderSize = 11;
// Tag header, data, and the previous-tag-size field after it.
constexpr uint64_t tagOverhead = tagHeaderSize + 4;
constexpr uint8_t audioTag = 8;
constexpr uint8_t scriptTag = 18;
// Script data beyond this is not looked at for tags.
constexpr uint32_t metadataLimit = 65536;
constexpr int aacFormat = 10;
constexpr uint8_t sequenceHeader = 0;
constexpr uint8_t rawFrame = 1;
constexpr uint32_t samplesPerFrame = 1024;

// Reads the AMF0 values of a script tag one after another.
class Amf {
public:
    Amf(const uint8_t *data, size_t size) : at_(data), end_(data + size) {}
    bool string(std::string &text) { return length16(text); }
    // A value; text is set when it is a string. False at a type not read here.
    bool value(std::string &text) {
        if (at_ == end_)
            return false;
        text.clear();
        switch (*at_++) {
        case 0x00: // number
            return skip(8);
        case 0x01: // boolean
            return skip(1);
        case 0x02:
            return length16(text);
        default:
            return false;
        }
    }
    bool marker(uint8_t type) {
        if (at_ == end_ || *at_ != type)
            return false;
        ++at_;
        return true;
    }
    bool skip(size_t bytes) {
        if (size_t(end_ - at_) < bytes)
            return false;
        at_ += bytes;
        return true;
    }

private:
    bool length16(std::string &text) {
        if (end_ - at_ < 2)
            return false;
        const size_t length = size_t(at_[0]) << 8 | at_[1];
        if (!skip(2) || size_t(end_ - at_) < length)
            return false;
        text.assign(reinterpret_cast<const char *>(at_), length);
        at_ += length;
        return true;
    }

    const uint8_t *at_;
    const uint8_t *end_;
};

bool isAac(const uint8_t *data, uint32_t size) {
    return size > 0 && data[0] >> 4 == aacFormat;
}
bool isSequenceHeader(const uint8_t *data, uint32_t size) {
    return isAac(data, size) && size >= 4 && data[1] == sequenceHeader;
}
} // namespace

uint64_t FlvParser::firstTag(ByteSource &file) {
    uint8_t header[9];
    if (!file.read(0, header, sizeof header) || std::memcmp(header, "FLV\x01", 4) != 0 ||
        !(header[4] & audioPresent))
        return 0;
    const uint32_t headerSize = readBe32(header + 5);
    // The header is followed by the previous-tag-size field of no tag.
    return headerSize >= minimumHeaderSize ? uint64_t(headerSize) + 4 : 0;
}

bool FlvParser::readTag(ByteSource &file, uint64_t offset, Tag &tag) {
    if (offset >= file.size())
        return false;
    const uint64_t available = file.size() - offset;
    uint8_t head[tagHeaderSize + 4];
    if (available < tagHeaderSize ||
        !file.read(offset, head, size_t(std::min<uint64_t>(sizeof head, available))))
        return false;
    tag.offset = offset;
    tag.type = head[0];
    tag.dataSize = readBe24(head + 1);
    tag.timestamp = uint32_t(head[7]) << 24 | readBe24(head + 4);
    // The last tag may lack its previous-tag-size field; its data must be whole.
    if (tagHeaderSize + uint64_t(tag.dataSize) > available)
        return false;
    std::memcpy(tag.data, head + tagHeaderSize, std::min<uint32_t>(tag.dataSize, 4));
    return true;
}

void FlvParser::readMetadata(ByteSource &file, const Tag &tag, FlvStream &stream) {
    std::vector<uint8_t> data(std::min(tag.dataSize, metadataLimit));
    if (!file.read(tag.offset + tagHeaderSize, data.data(), data.size()))
        return;
    Amf amf(data.data(), data.size());
    std::string name;
    // "onMetaData", then an ECMA array (with a count) or an object of named values.
    if (!amf.marker(0x02) || !amf.string(name) || name != "onMetaData")
        return;
    if (!(amf.marker(0x08) && amf.skip(4)) && !amf.marker(0x03))
        return;
    std::string key;
    std::string text;
    while (amf.string(key) && !key.empty() && amf.value(text)) {
        if (key == "title")
            stream.title = text;
        else if (key == "artist")
            stream.artist = text;
    }
}

void FlvParser::decodeAudioByte(uint8_t byte, FlvAudioInfo &info) {
    static constexpr uint32_t rates[4] = {5512, 11025, 22050, 44100};
    info.stereo = byte & 1;
    info.sampleBits = byte & 2 ? 16 : 8;
    info.sampleRate = rates[(byte >> 2) & 3];
    const int format = byte >> 4;
    if (format <= 11)
        info.soundFormat = format + 1;
    else if (format >= 14)
        info.soundFormat = format - 1;
}

bool FlvParser::inspect(ByteSource &file, FlvAudioInfo &info) {
    const uint64_t start = firstTag(file);
    if (start == 0)
        return false;
    Tag tag;
    bool found = false;
    for (uint64_t offset = start; readTag(file, offset, tag);
         offset += tag.dataSize + tagOverhead) {
        if (tag.type != audioTag || tag.dataSize == 0)
            continue;
        if (!found) {
            decodeAudioByte(tag.data[0], info);
            found = true;
            if (!isAac(tag.data, tag.dataSize))
                return true;
        }
        if (isSequenceHeader(tag.data, tag.dataSize)) {
            const unsigned channels = AacConfig::channels(tag.data[3]);
            if (channels != 0)
                info.stereo = channels != 1;
            info.sampleRate = AacConfig::sampleRate(tag.data[2], tag.data[3]);
            return true;
        }
    }
    return true;
}

FlvParser::Status FlvParser::collect(ByteSource &file, uint64_t cutStart, uint64_t cutEnd, bool cut,
                                     FlvStream &stream) {
    const uint64_t start = firstTag(file);
    if (start == 0)
        return Status::NotFlv;
    Status status = Status::NothingFound;
    Tag tag;
    for (uint64_t offset = start; readTag(file, offset, tag);
         offset += tag.dataSize + tagOverhead) {
        if (tag.type == scriptTag)
            readMetadata(file, tag, stream);
        if (tag.type != audioTag || tag.dataSize == 0)
            continue;
        const bool inCut = !cut || (cutStart <= tag.timestamp && tag.timestamp <= cutEnd);
        // The configuration holds for every frame, so it is taken wherever it lies.
        if (isAac(tag.data, tag.dataSize) && tag.dataSize >= 2 && tag.data[1] == sequenceHeader) {
            if (tag.dataSize >= 4) {
                stream.c0 = tag.data[2];
                stream.c1 = tag.data[3];
            }
            continue;
        }
        if (!inCut)
            continue;
        if (!isAac(tag.data, tag.dataSize))
            return Status::NotAac;
        if (tag.dataSize >= 2 && tag.data[1] == rawFrame) {
            stream.frames.push_back(
                {offset + tagHeaderSize + 2, tag.dataSize - 2, samplesPerFrame, true});
            status = Status::AacTaken;
        }
    }
    return status;
}
