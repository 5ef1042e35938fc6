#pragma once

#include "ByteSource.h"
#include "SampleTable.h"

#include <cstdint>
#include <string>
#include <vector>

// What an FLV file says about its audio: taken from the first audio tag, and for AAC
// from the AudioSpecificConfig of its sequence header, since the tag flags of AAC always
// claim stereo at 44 kHz.
struct FlvAudioInfo {
    bool stereo = true;
    // 1 to 14 for the FLV sound formats (3 MP3, 11 AAC), 0 when none was found.
    int soundFormat = 0;
    int sampleBits = 0;
    // In Hz; 0 when no audio tag was found.
    uint32_t sampleRate = 0;
};

// The audio an FLV file holds within a cut, and what its metadata says.
struct FlvStream {
    // Each frame lasts 1024 samples.
    std::vector<Sample> frames;
    // The AudioSpecificConfig: AAC LC, 44100 Hz, stereo unless a sequence header says
    // otherwise.
    uint8_t c0 = 0x12;
    uint8_t c1 = 0x10;
    // The title and artist of the onMetaData script tag, empty when there are none.
    std::string title;
    std::string artist;
};

// Walks the tags of an FLV file, reading only tag headers and the first bytes of audio
// data, never the video.
class FlvParser {
public:
    enum class Status {
        NothingFound,
        NotFlv,
        AacTaken,
        // An audio tag within the cut is not AAC.
        NotAac,
    };

    // Header check, then the audio information; false when the file is not an FLV file
    // with audio.
    static bool inspect(ByteSource &file, FlvAudioInfo &info);
    // Finds the AAC frames with timestamps from cutStart to cutEnd (milliseconds, both
    // included; all of them without cut). An AAC sequence header sets the configuration
    // wherever it lies. A tag that reaches past the end of the file ends the walk.
    static Status collect(ByteSource &file, uint64_t cutStart, uint64_t cutEnd, bool cut,
                          FlvStream &stream);
    static void decodeAudioByte(uint8_t byte, FlvAudioInfo &info);

private:
    struct Tag {
        uint64_t offset;
        uint8_t type;
        uint32_t dataSize;
        // Milliseconds: 24 bits and the extension byte above them.
        uint32_t timestamp;
        uint8_t data[4]; // the first bytes of the data, as many as it has
    };

    // The offset of the first tag, 0 when the file does not start with an FLV header
    // that announces audio.
    static uint64_t firstTag(ByteSource &file);
    // False when the tag's header or data reach past the end of the file.
    static bool readTag(ByteSource &file, uint64_t offset, Tag &tag);
    // Takes title and artist from an onMetaData script tag.
    static void readMetadata(ByteSource &file, const Tag &tag, FlvStream &stream);
};
