/*
 * Reads FLV files through a ByteSource, one tag at a time. firstTag checks the file header and
 * gives the offset of the first tag, and readTag reads a tag's header with up to four data bytes;
 * inspect and collect step from tag to tag by its data size plus tagOverhead. inspect reports the
 * format of the first audio found, refined by an AAC sequence header. collect gathers the offsets
 * and timestamps of the AAC raw frames, the AAC configuration and the onMetaData title and artist,
 * taking a cut into account. Amf reads the AMF0 values of script tags within a bounded buffer.
 */
#include "FlvParser.h"

#include "AacConfig.h"
#include "BigEndian.h"

#include <algorithm>
#include <cstring>

namespace {
// Signature, version, flags and a four-byte header size at offset 5; a size below this is refused.
constexpr uint32_t minimumHeaderSize = 9;
// Type, 24-bit data size, 24-bit timestamp with an extension byte, 24-bit stream id.
constexpr uint32_t tagHeaderSize = 11;
// Tag header, data, and the previous-tag-size field after it.
constexpr uint64_t tagOverhead = tagHeaderSize + 4;
constexpr uint8_t audioTag = 8;
constexpr uint8_t scriptTag = 18;
// Script data beyond this is not looked at for tags.
constexpr uint32_t metadataLimit = 65536;
// An AudioSpecificConfig with a program configuration element and extensions stays far
// below this.
constexpr uint32_t configLimit = 1024;
// Found in the upper four bits of an audio tag's first byte.
constexpr int aacFormat = 10;
// The AAC packet type, in the audio data's second byte.
constexpr uint8_t sequenceHeader = 0;
constexpr uint8_t rawFrame = 1;
// Every raw AAC frame is given this duration in samples.
constexpr uint32_t samplesPerFrame = 1024;

// Reads the AMF0 values of a script tag one after another.
class Amf {
public:
    // Each read checks the bytes left before it moves at_, so data that runs short makes the read
    // return false instead of passing end_.
    Amf(const uint8_t *data, size_t size) : at_(data), end_(data + size) {}
    // The byte is consumed only when it matches.
    bool marker(uint8_t type) {
        if (at_ == end_ || *at_ != type)
            return false;
        ++at_;
        return true;
    }
    bool string(std::string &text) { return text16(text); }
    // A value of any type; text is set when it is a string.
    bool value(std::string &text, int depth = 0) {
        // Cleared first so that any value that is not a string leaves text empty. Nesting deeper
        // than maxDepth fails, which bounds the recursion through pairs and strict arrays.
        text.clear();
        if (at_ == end_ || depth > maxDepth)
            return false;
        switch (*at_++) {
        case 0x00: // number
            return skip(8);
        case 0x01: // boolean
            return skip(1);
        case 0x02: // string
            return text16(text);
        case 0x03: // object
            return pairs(depth);
        case 0x05: // null
        case 0x06: // undefined
        case 0x0D: // unsupported
            return true;
        case 0x07: // reference
            return skip(2);
        case 0x08: // ECMA array: a count, then named values as in an object
            // The count is not used; named values are read up to the empty name and end marker.
            return skip(4) && pairs(depth);
        case 0x0A: { // strict array
            // A strict array holds its count, then that many values without names.
            uint32_t count = 0;
            if (!count32(count))
                return false;
            std::string ignored;
            for (uint32_t i = 0; i < count; ++i)
                if (!value(ignored, depth + 1))
                    return false;
            return true;
        }
        case 0x0B: // date: milliseconds and a time zone
            return skip(10);
        case 0x0C: // long string
        case 0x0F: // XML document
            return text32(text);
        case 0x10: { // typed object: a class name, then named values
            std::string name;
            return text16(name) && pairs(depth);
        }
        default:
            return false;
        }
    }
    // The named values of an object up to its end marker; calls take(name, value) for
    // each at the first level.
    template <class Use> bool namedValues(Use &&use) {
        std::string name;
        std::string text;
        // Names are strings with 16-bit lengths; an empty name must be followed by the object end
        // marker. Running out of data returns false, but values already passed to use stay taken.
        while (text16(name)) {
            if (name.empty())
                return marker(0x09);
            if (!value(text, 1))
                return false;
            use(name, text);
        }
        return false;
    }

    // Fails without moving when fewer bytes remain.
    bool skip(size_t bytes) {
        if (size_t(end_ - at_) < bytes)
            return false;
        at_ += bytes;
        return true;
    }

private:
    static constexpr int maxDepth = 32;

    // As namedValues, with every value read and dropped.
    bool pairs(int depth) {
        std::string name;
        std::string ignored;
        while (text16(name)) {
            if (name.empty())
                return marker(0x09);
            if (!value(ignored, depth + 1))
                return false;
        }
        return false;
    }
    bool count32(uint32_t &count) {
        if (end_ - at_ < 4)
            return false;
        count = readBe32(at_);
        at_ += 4;
        return true;
    }
    bool text16(std::string &text) {
        if (end_ - at_ < 2)
            return false;
        // Big-endian 16-bit length.
        const size_t length = size_t(at_[0]) << 8 | at_[1];
        at_ += 2;
        return take(length, text);
    }
    bool text32(std::string &text) {
        uint32_t length = 0;
        return count32(length) && take(length, text);
    }
    bool take(size_t length, std::string &text) {
        if (size_t(end_ - at_) < length)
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
// Besides the packet type, the first two configuration bytes must lie in the tag, as inspect reads
// them from tag.data[2] and tag.data[3].
bool isSequenceHeader(const uint8_t *data, uint32_t size) {
    return isAac(data, size) && size >= 4 && data[1] == sequenceHeader;
}
} // namespace

// Returns 0 on failure, which no real first tag can have since it starts at least 13 bytes in; a
// header size of 9 gives 13.
uint64_t FlvParser::firstTag(ByteSource &file) {
    uint8_t header[9];
    if (!file.read(0, header, sizeof header) || std::memcmp(header, "FLV\x01", 4) != 0)
        return 0;
    const uint32_t headerSize = readBe32(header + 5);
    // The header is followed by the previous-tag-size field of no tag.
    return headerSize >= minimumHeaderSize ? uint64_t(headerSize) + 4 : 0;
}

// End when the offset is at or past the file's size or the read fails; CutShort when the header or
// the data is not whole. One read takes the header and up to four data bytes.
FlvParser::TagRead FlvParser::readTag(ByteSource &file, uint64_t offset, Tag &tag) {
    if (offset >= file.size())
        return TagRead::End;
    const uint64_t available = file.size() - offset;
    uint8_t head[tagHeaderSize + 4];
    if (available < tagHeaderSize)
        return TagRead::CutShort;
    if (!file.read(offset, head, size_t(std::min<uint64_t>(sizeof head, available))))
        return TagRead::End;
    tag.offset = offset;
    tag.type = head[0];
    tag.dataSize = readBe24(head + 1);
    // Byte 7 holds the upper eight bits above the 24 bits at 4 to 6: 00 01 00 with 01 gives
    // 0x01000100 ms.
    tag.timestamp = uint32_t(head[7]) << 24 | readBe24(head + 4);
    // The last tag may lack its previous-tag-size field; its data must be whole.
    if (tagHeaderSize + uint64_t(tag.dataSize) > available)
        return TagRead::CutShort;
    // Fewer than four bytes are copied when the tag holds fewer, so callers check dataSize before
    // reading further bytes.
    std::memcpy(tag.data, head + tagHeaderSize, std::min<uint32_t>(tag.dataSize, 4));
    return TagRead::Whole;
}

// collect calls this only for sequence headers, which hold at least four bytes, so dataSize - 2 is
// at least 2. An empty result, from a failed read, ends collect's walk.
std::vector<uint8_t> FlvParser::readConfig(ByteSource &file, const Tag &tag) {
    // After the sound format byte and the packet type.
    std::vector<uint8_t> config(std::min(tag.dataSize - 2, configLimit));
    if (!file.read(tag.offset + tagHeaderSize + 2, config.data(), config.size()))
        config.clear();
    return config;
}

void FlvParser::readMetadata(ByteSource &file, const Tag &tag, MusicTags &tags) {
    // Only the first metadataLimit bytes are parsed; any mismatch returns quietly. Each script tag
    // is read, so a later one's title or artist replaces an earlier one, but empty texts never do.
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
    amf.namedValues([&](const std::string &key, const std::string &text) {
        if (key == "title" && !text.empty())
            tags.title = text;
        else if (key == "artist" && !text.empty())
            tags.artist = text;
    });
}

// Bit 0 is stereo, bit 1 16-bit samples, bits 2 and 3 the rate index, bits 4 to 7 the format: 0xAF
// gives AAC, 44100 Hz, 16 bit, stereo.
void FlvParser::decodeAudioByte(uint8_t byte, FlvAudioInfo &info) {
    using F = FlvSoundFormat;
    static constexpr uint32_t rates[4] = {5512, 11025, 22050, 44100};
    // By the format field of the tag; 12 and 13 are not in use.
    static constexpr FlvSoundFormat formats[16] = {F::LinearPcmPlatformEndian,
                                                   F::Adpcm,
                                                   F::Mp3,
                                                   F::LinearPcmLittleEndian,
                                                   F::Nellymoser16kHzMono,
                                                   F::Nellymoser8kHzMono,
                                                   F::Nellymoser,
                                                   F::G711ALaw,
                                                   F::G711MuLaw,
                                                   F::Reserved,
                                                   F::Aac,
                                                   F::Speex,
                                                   F::None,
                                                   F::None,
                                                   F::Mp3At8kHz,
                                                   F::DeviceSpecific};
    info.channelConfiguration = byte & 1 ? 2 : 1;
    info.sampleBits = byte & 2 ? 16 : 8;
    info.sampleRate = rates[(byte >> 2) & 3];
    info.soundFormat = formats[byte >> 4];
}

// False only when the header is not FLV; with no audio tag, info is left as given. The first
// non-empty audio tag decides the format; for AAC the walk goes on to a sequence header, whose
// rate always replaces the header's and whose channel configuration does when not 0.
bool FlvParser::inspect(ByteSource &file, FlvAudioInfo &info) {
    const uint64_t start = firstTag(file);
    if (start == 0)
        return false;
    Tag tag;
    bool found = false;
    for (uint64_t offset = start; readTag(file, offset, tag) == TagRead::Whole;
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
                info.channelConfiguration = channels;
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
    bool audio = false;
    bool configured = false;
    Tag tag;
    uint64_t offset = start;
    TagRead read = TagRead::End;
    // A failed header read stops the walk as End, so it does not count as cut short.
    for (; (read = readTag(file, offset, tag)) == TagRead::Whole;
         offset += tag.dataSize + tagOverhead) {
        if (tag.type == scriptTag)
            readMetadata(file, tag, stream.tags);
        if (tag.type != audioTag || tag.dataSize == 0)
            continue;
        audio = true;
        // Past the cut only a first configuration still counts.
        if (cut && tag.timestamp > cutEnd) {
            if (configured)
                break;
            if (!isSequenceHeader(tag.data, tag.dataSize))
                continue;
        }
        if (isSequenceHeader(tag.data, tag.dataSize)) {
            std::vector<uint8_t> config = readConfig(file, tag);
            if (config.empty())
                break;
            const bool same = stream.config == config;
            // With no cut, or with a frame gathered at or after cutStart, the walk stops and keeps
            // the frames of the first configuration. Frames wholly before the cut are dropped and
            // gathering goes on under the new one. A repeated identical configuration changes
            // nothing.
            if (configured && !same && !stream.frames.empty()) {
                // Frames of another configuration: those wholly before the cut make way,
                // those the cut needs end the walk.
                if (stream.timestamps.back() >= cutStart || !cut) {
                    stream.formatChanges = true;
                    return Status::AacTaken;
                }
                stream.frames.clear();
                stream.timestamps.clear();
            }
            stream.config = std::move(config);
            configured = true;
            continue;
        }
        // Non-AAC audio inside the cut, or anywhere without a cut, refuses the whole file; outside
        // the cut it is skipped.
        const bool inCut = !cut || (cutStart <= tag.timestamp && tag.timestamp <= cutEnd);
        if (!isAac(tag.data, tag.dataSize)) {
            if (inCut)
                return Status::NotAac;
            continue;
        }
        // Only raw frames are gathered; their data starts after the tag header and the two audio
        // bytes.
        if (tag.dataSize >= 2 && tag.data[1] == rawFrame) {
            stream.frames.push_back(
                {offset + tagHeaderSize + 2, tag.dataSize - 2, samplesPerFrame, true});
            stream.timestamps.push_back(tag.timestamp);
        }
    }
    // Set even when frames were found, so a conversion can be reported as partial.
    stream.cutShort = read == TagRead::CutShort;
    if (!stream.frames.empty())
        return Status::AacTaken;
    // Audio tags with no raw frame to keep give NothingFound; no audio tag at all gives NoAudio.
    return audio ? Status::NothingFound : Status::NoAudio;
}
