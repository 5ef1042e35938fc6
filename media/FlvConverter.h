#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "Clock.h"
#include "ConversionResult.h"
#include "FlvParser.h"
#include "MusicTags.h"

#include <cstdint>
#include <string>

struct ConversionRequest;
struct MusicFileParts;

// Reports the audio format of an FLV file, and copies its AAC audio, or the part of it
// between two cut times, into a music file.
class FlvConverter {
public:
    // clock gives the music file's time stamps.
    explicit FlvConverter(Clock clock = systemClock) : clock_(clock) {}

    // path is an 8-bit string (file-system bytes; UTF-8 on Windows). Written when the
    // information is set.
    void readInfo(const char *path);
    void readInfo(ByteSource &input);
    // Paths as for readInfo; cut times in hundredths of a second on the tags' timeline,
    // played from their exact sample. Tags as for Mp4Converter, the file's own being its
    // onMetaData title and artist. The output never replaces a file: the next free name is
    // taken instead, and outputPath() tells which.
    void convert(const char *inputPath, const char *outputPath, uint32_t cutStart, uint32_t cutEnd,
                 bool cut, const MusicTags &tags, const MusicTags &fromName = {});
    // The same conversion from any input into any output, with no file named or created.
    void convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd, bool cut,
                 const MusicTags &tags, const MusicTags &fromName = {});

    ConversionResult result() const { return result_; }
    // How much a partial result holds.
    const ConversionDetail &detail() const { return detail_; }
    const FlvAudioInfo &info() const { return info_; }
    // The file actually written; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    static std::string nextFreeName(const std::string &path);

private:
    static ConversionResult prepare(ByteSource &input, const ConversionRequest &request,
                                    MusicFileParts &parts, ConversionDetail &detail);
    // Keeps the frames a cut plays, and the one before them.
    static ConversionResult select(const ConversionRequest &request, FlvStream &stream,
                                   SampleTable &table, bool &reachesEnd);

    Clock clock_;
    ConversionResult result_ = ConversionResult::NotRun;
    ConversionDetail detail_;
    FlvAudioInfo info_;
    std::string outputPath_;
};
