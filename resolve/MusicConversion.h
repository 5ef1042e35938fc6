#pragma once

#include "ConversionResult.h"
#include "InputKind.h"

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
    struct Tags {
        QString title;
        QString artist;
    };

    // expected: which converter reads a file whose content and name do not tell, and so
    // which messages a missing or unknown file gets.
    explicit MusicConversion(InputKind expected = InputKind::Mp4) : kind_(expected) {}

    // Which converter reads the file is told by its content. Without tags given, they
    // come from a file name "Artist - Title.ext", else from the input's own items.
    ConversionResult run(const QString &inputPath, const std::optional<Cut> &cut,
                         const std::optional<Tags> &tags = std::nullopt);

    ConversionResult result() const { return result_; }
    bool succeeded() const { return result_ == ConversionResult::Written; }
    InputKind kind() const { return kind_; }
    // The music file written; empty when none was.
    const QString &outputPath() const { return outputPath_; }
    // The result as the user reads it, with the reason of a refusal.
    QString message() const;

private:
    ConversionResult result_ = ConversionResult::NotRun;
    InputKind kind_ = InputKind::Mp4;
    QString outputPath_;
};
