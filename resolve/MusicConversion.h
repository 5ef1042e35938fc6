#pragma once

#include "ConversionResult.h"
#include "InputKind.h"
#include "MusicTags.h"

#include <QString>
#include <cstdint>
#include <optional>

// Turns an MP4 or FLV file into a music file next to it: the one conversion behind the
// converter tabs, the download jobs and the command-line converter. The music file is
// named after the input with the extension "m4a", never replacing a file.
class MusicConversion {
public:
    // Cut times in hundredths of a second, on the timeline a player shows.
    struct Cut {
        uint32_t start;
        uint32_t end;
    };

    // expected: which converter reads a file whose content and name do not tell, and so
    // which messages a missing or unknown file gets.
    explicit MusicConversion(InputKind expected = InputKind::Mp4) : kind_(expected) {}

    // Which converter reads the file is told by its content. The items given (UTF-8) win;
    // the input's own fill the rest; without a title and an artist from either, they come
    // from a file name "Artist - Title.ext".
    ConversionResult run(const QString &inputPath, const std::optional<Cut> &cut,
                         const MusicTags &given = {});

    ConversionResult result() const { return result_; }
    bool succeeded() const { return result_ == ConversionResult::Written; }
    const ConversionDetail &detail() const { return detail_; }
    InputKind kind() const { return kind_; }
    // The music file written; empty when none was.
    const QString &outputPath() const { return outputPath_; }
    // The result as the user reads it, with the reason of a refusal.
    QString message() const;

private:
    ConversionResult result_ = ConversionResult::NotRun;
    ConversionDetail detail_;
    InputKind kind_ = InputKind::Mp4;
    QString outputPath_;
};
