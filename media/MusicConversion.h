#pragma once

#include "ConversionResult.h"
#include "FlvParser.h"
#include "InputKind.h"
#include "MusicCut.h"
#include "MusicTags.h"

#include <optional>
#include <string>

// Turns an MP4 or FLV file into a music file next to it: the one conversion behind the
// converter tabs, the download jobs and the command-line converter. The music file is
// named after the input with the extension "m4a", never replacing a file. Paths are 8-bit
// (file-system bytes; UTF-8 on Windows).
class MusicConversion {
public:
    // expected: which converter reads a file whose content and name do not tell, and so
    // which messages a missing or unknown file gets.
    explicit MusicConversion(InputKind expected = InputKind::Mp4) : kind_(expected) {}

    // Which converter reads the file is told by its content. The items given (UTF-8) win;
    // the input's own fill the rest; without a title and an artist from either, they come
    // from a file name "Artist - Title.ext".
    ConversionResult run(const std::string &inputPath, const std::optional<MusicCut> &cut,
                         const MusicTags &given = {});
    // Reads what an FLV file says about its audio into flvInfo(); Written when it could.
    ConversionResult readFlvInfo(const std::string &inputPath);

    ConversionResult result() const { return result_; }
    bool succeeded() const { return result_ == ConversionResult::Written; }
    const ConversionDetail &detail() const { return detail_; }
    InputKind kind() const { return kind_; }
    // The music file written, a partial one included; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    const FlvAudioInfo &flvInfo() const { return flvInfo_; }

private:
    ConversionResult result_ = ConversionResult::NotRun;
    InputKind kind_ = InputKind::Mp4;
    std::string outputPath_;
    ConversionDetail detail_;
    FlvAudioInfo flvInfo_;
};
