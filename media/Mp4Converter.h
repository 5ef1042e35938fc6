#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "ConversionResult.h"

#include <cstdint>
#include <string>
#include <vector>

struct MusicFileParts;

// Copies the first AAC track of an MP4 file, or the part of it between two cut times,
// into a music file. Only the index and the kept audio bytes of the input are read.
class Mp4Converter {
public:
    Mp4Converter() = default;

    // Paths are 8-bit strings (file-system bytes; UTF-8 on Windows); cut times are in
    // hundredths of a second on the timeline a player shows; title and artist are UTF-8,
    // and when both are empty the input's own title and artist items are kept. The
    // output never replaces a file: the next free name is taken instead, and outputPath()
    // tells which.
    void convert(const char *inputPath, const char *outputPath, uint32_t cutStart, uint32_t cutEnd,
                 bool cut, const char *title, const char *artist);
    // The same conversion from any input into any output, with no file named or created.
    void convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd, bool cut,
                 const char *title, const char *artist);

    ConversionResult result() const { return result_; }
    // The file actually written; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    static std::string nextFreeName(const std::string &path);

private:
    static ConversionResult prepare(ByteSource &input, uint32_t cutStart, uint32_t cutEnd, bool cut,
                                    const char *title, const char *artist, MusicFileParts &parts);
    static ConversionResult readMovie(ByteSource &input, std::vector<uint8_t> &moov);

    ConversionResult result_ = ConversionResult::NotRun;
    std::string outputPath_;
};
