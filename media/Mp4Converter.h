#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "Clock.h"
#include "ConversionResult.h"
#include "MusicTags.h"

#include <cstdint>
#include <string>
#include <vector>

struct ConversionRequest;
struct MusicFileParts;

// Copies the AAC track of an MP4 file a player plays, or the part of it between two cut times,
// into a music file that plays exactly the samples the source plays there. Only the index
// and the kept audio bytes of the input are read.
class Mp4Converter {
public:
    // clock gives the music file's time stamps.
    explicit Mp4Converter(Clock clock = systemClock) : clock_(clock) {}

    // Paths are 8-bit strings (file-system bytes; UTF-8 on Windows); cut times are in
    // hundredths of a second on the timeline a player shows. The music file carries the
    // items of tags; those it leaves empty are the input's own, and title and artist from
    // fromName come last. The output never replaces a file: the next free name is taken
    // instead, and outputPath() tells which.
    void convert(const char *inputPath, const char *outputPath, uint32_t cutStart, uint32_t cutEnd,
                 bool cut, const MusicTags &tags, const MusicTags &fromName = {});
    // The same conversion from any input into any output, with no file named or created.
    void convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd, bool cut,
                 const MusicTags &tags, const MusicTags &fromName = {});

    ConversionResult result() const { return result_; }
    // How much there is of a cut-short input, and how much a partial result holds.
    const ConversionDetail &detail() const { return detail_; }
    // The file actually written; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    static std::string nextFreeName(const std::string &path);
    // The image of the input's moov box. Ready; NotThisFormat when the input is no MP4;
    // CutShort, with detail set, when it ends before any moov; DamagedIndex when it has none.
    static ConversionResult readMovie(ByteSource &input, std::vector<uint8_t> &moov,
                                      ConversionDetail &detail);

private:
    static ConversionResult prepare(ByteSource &input, const ConversionRequest &request,
                                    MusicFileParts &parts, ConversionDetail &detail);

    Clock clock_;
    ConversionResult result_ = ConversionResult::NotRun;
    ConversionDetail detail_;
    std::string outputPath_;
};
