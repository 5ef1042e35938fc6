#pragma once

#include "ByteSink.h"
#include "ByteSource.h"

#include <cstdint>
#include <string>

// Reports the audio format of an FLV file, and copies its AAC audio, or the part of it
// between two cut times, into a music file.
class FlvConverter {
public:
    FlvConverter() = default;

    // path is an 8-bit string (file-system bytes; UTF-8 on Windows).
    void readInfo(const char *path);
    void readInfo(ByteSource &input);
    // Paths as for readInfo; cut times in hundredths of a second; title and artist UTF-8.
    // The output never replaces a file: the next free name is taken instead, and
    // outputPath() tells which.
    void convert(const char *inputPath, const char *outputPath, uint32_t cutStart, uint32_t cutEnd,
                 bool cut, const char *title, const char *artist);
    // The same conversion from any input into any output, with no file named or created.
    void convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd, bool cut,
                 const char *title, const char *artist);

    // 0 nothing has run, 1 done, 2 output not writable, 3 input not readable, 4 audio within
    // the cut that is not AAC, 5 not an FLV file with audio and video.
    uint32_t result() const { return result_; }
    bool isStereo() const { return stereo_; }
    // 1 to 14 for the FLV sound formats (3 MP3, 11 AAC), 0 when none was found.
    int soundFormat() const { return soundFormat_; }
    int sampleBits() const { return sampleBits_; }
    // 55 (for 5.5), 11, 22 or 44.
    int rateKHz() const { return rate_; }
    // The file actually written; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    static std::string nextFreeName(const std::string &path);

private:
    uint32_t result_ = 0;
    bool stereo_ = true;
    int soundFormat_ = 0;
    int sampleBits_ = 0;
    int rate_ = 0;
    std::string outputPath_;
};
