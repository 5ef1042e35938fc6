#pragma once

#include "ByteSource.h"
#include "MusicTags.h"
#include "SampleTable.h"

#include <cstdint>
#include <string>
#include <vector>

// The sound formats of FLV audio tags, numbered as the FLV tab has always shown them.
enum class FlvSoundFormat {
    None = 0,
    LinearPcmPlatformEndian = 1,
    Adpcm = 2,
    Mp3 = 3,
    LinearPcmLittleEndian = 4,
    Nellymoser16kHzMono = 5,
    Nellymoser8kHzMono = 6,
    Nellymoser = 7,
    G711ALaw = 8,
    G711MuLaw = 9,
    Reserved = 10,
    Aac = 11,
    Speex = 12,
    Mp3At8kHz = 13,
    DeviceSpecific = 14,
};

// What an FLV file says about its audio: taken from the first audio tag, and for AAC
// from the AudioSpecificConfig of its sequence header, since the tag flags of AAC always
// claim stereo at 44 kHz.
struct FlvAudioInfo {
    // As an AAC channel configuration: 1 mono, 2 stereo, 6 for 5.1, ...
    unsigned channelConfiguration = 2;
    FlvSoundFormat soundFormat = FlvSoundFormat::None;
    int sampleBits = 0;
    // In Hz; 0 when no audio tag was found.
    uint32_t sampleRate = 0;
};

// The AAC audio of an FLV file around a cut, and what its metadata says.
struct FlvStream {
    // Each frame lasts 1024 samples; timestamps in milliseconds, one for each frame.
    std::vector<Sample> frames;
    std::vector<uint64_t> timestamps;
    // The whole AudioSpecificConfig of the frames: AAC LC, 44100 Hz, stereo unless a
    // sequence header says otherwise.
    std::vector<uint8_t> config{0x12, 0x10};
    // The title and artist of the onMetaData script tag, empty when there are none.
    MusicTags tags;
    // The file ends inside its last tag.
    bool cutShort = false;
    // The configuration changes after the frames.
    bool formatChanges = false;
};

// Walks the tags of an FLV file, reading only tag headers and the first bytes of audio
// data, never the video. Audio tags count whatever the header's flags say.
class FlvParser {
public:
    enum class Status {
        NotFlv,
        // No audio tag at all.
        NoAudio,
        // Audio tags, none of them an AAC frame around the cut.
        NothingFound,
        AacTaken,
        // An audio tag within the cut is not AAC.
        NotAac,
    };

    // Header check, then the audio information; false when the file is not an FLV file.
    static bool inspect(ByteSource &file, FlvAudioInfo &info);
    // Finds the AAC frames with timestamps up to cutEnd (milliseconds; all of them without
    // cut) of the configuration in force at cutStart: frames before a change of
    // configuration that come before cutStart are dropped, and the walk ends at a change
    // after them. A tag that reaches past the end of the file ends the walk.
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
    enum class TagRead { Whole, End, CutShort };

    // The offset of the first tag, 0 when the file does not start with an FLV header.
    static uint64_t firstTag(ByteSource &file);
    static TagRead readTag(ByteSource &file, uint64_t offset, Tag &tag);
    // The AudioSpecificConfig of a sequence header, all of it; empty when it cannot be read.
    static std::vector<uint8_t> readConfig(ByteSource &file, const Tag &tag);
    // Takes title and artist from an onMetaData script tag.
    static void readMetadata(ByteSource &file, const Tag &tag, MusicTags &tags);
};
