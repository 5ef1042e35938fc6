#pragma once

#include "ByteRange.h"
#include "ByteSource.h"

#include <cstdint>
#include <vector>

// Walks the tags of an FLV file, reading only tag headers and the first bytes of audio
// data, never the video.
class FlvParser {
public:
    // status(): 0 nothing found, 1 not an FLV header, 2 AAC audio taken, 3 audio within the
    // cut that is not AAC.
    FlvParser() = default;

    // Header check, then the audio information of the first audio tag.
    void inspect(ByteSource &file);
    // Finds the AAC frames with timestamps from cutStart to cutEnd (milliseconds, both
    // included; all of them without cut) and appends where each lies to frames. An AAC
    // sequence header sets c0 and c1 wherever it lies. A tag that reaches past the end of
    // the file ends the walk.
    void collect(ByteSource &file, std::vector<ByteRange> &frames, int32_t cutStart, int32_t cutEnd,
                 bool cut, uint8_t &c0, uint8_t &c1);
    void decodeAudioByte(uint8_t byte);

    int status() const { return status_; }
    uint32_t mediaBytes() const { return mediaBytes_; }
    uint32_t frameCount() const { return frameCount_; }
    bool isStereo() const { return stereo_; }
    int soundFormat() const { return soundFormat_; }
    int sampleBits() const { return sampleBits_; }
    int rateKHz() const { return rate_; }

private:
    struct Tag {
        uint8_t type;
        uint32_t dataSize;
        int32_t timestamp;
        uint8_t data[4]; // the first bytes of the data, as many as it has
    };

    static bool headerValid(ByteSource &file);
    // False when the tag's header or data reach past the end of the file.
    static bool readTag(ByteSource &file, uint64_t offset, Tag &tag);
    bool takeFrame(std::vector<ByteRange> &frames, uint64_t offset, uint32_t size);

    int status_ = 0;
    uint32_t mediaBytes_ = 0;
    uint32_t frameCount_ = 0;
    bool stereo_ = true;
    int soundFormat_ = 0;
    int sampleBits_ = 0;
    int rate_ = 0;
};
