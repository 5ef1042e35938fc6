#pragma once

#include "ByteSink.h"
#include "ByteSource.h"

#include <cstdint>
#include <string>

struct MusicFileParts;

// Copies the AAC track of an MP4 file, or the part of it between two cut times, into a
// music file. Only the index and the kept audio bytes of the input are read.
class Mp4Converter {
public:
    Mp4Converter() = default;

    // Paths are 8-bit strings (file-system bytes; UTF-8 on Windows); cut times are in
    // hundredths of a second; title and artist are UTF-8. The output never replaces a file:
    // the next free name is taken instead, and outputPath() tells which.
    void convert(const char *inputPath, const char *outputPath, uint32_t cutStart, uint32_t cutEnd,
                 bool cut, const char *title, const char *artist);
    // The same conversion from any input into any output, with no file named or created.
    void convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd, bool cut,
                 const char *title, const char *artist);

    // 0 nothing has run, 1 written, 2 output not writable, 3 input not readable,
    // 4 no usable AAC track.
    uint32_t result() const { return result_; }
    // The file actually written; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    static std::string nextFreeName(const std::string &path);

private:
    static bool prepare(ByteSource &input, uint32_t cutStart, uint32_t cutEnd, bool cut,
                        const char *title, const char *artist, MusicFileParts &parts);
    static bool findMovie(ByteSource &input, uint64_t &offset, uint32_t &size);

    uint32_t result_ = 0;
    std::string outputPath_;
};
