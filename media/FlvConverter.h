#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "ConversionResult.h"
#include "FlvParser.h"

#include <cstdint>
#include <string>

struct MusicFileParts;

// Reports the audio format of an FLV file, and copies its AAC audio, or the part of it
// between two cut times, into a music file.
class FlvConverter {
public:
    FlvConverter() = default;

    // path is an 8-bit string (file-system bytes; UTF-8 on Windows). Written when the
    // information is set.
    void readInfo(const char *path);
    void readInfo(ByteSource &input);
    // Paths as for readInfo; cut times in hundredths of a second; title and artist UTF-8,
    // and when both are empty the file's own metadata title and artist are kept.
    // The output never replaces a file: the next free name is taken instead, and
    // outputPath() tells which.
    void convert(const char *inputPath, const char *outputPath, uint32_t cutStart, uint32_t cutEnd,
                 bool cut, const char *title, const char *artist);
    // The same conversion from any input into any output, with no file named or created.
    void convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd, bool cut,
                 const char *title, const char *artist);

    ConversionResult result() const { return result_; }
    const FlvAudioInfo &info() const { return info_; }
    // The file actually written; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    static std::string nextFreeName(const std::string &path);

private:
    static ConversionResult prepare(ByteSource &input, uint32_t cutStart, uint32_t cutEnd, bool cut,
                                    const char *title, const char *artist, MusicFileParts &parts);

    ConversionResult result_ = ConversionResult::NotRun;
    FlvAudioInfo info_;
    std::string outputPath_;
};
