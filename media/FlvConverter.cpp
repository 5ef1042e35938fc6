#include "FlvConverter.h"

#include "BlockReader.h"
#include "FlvParser.h"
#include "InputFile.h"
#include "M4aBoxTree.h"
#include "M4aFrameWriter.h"
#include "MusicFileAssembler.h"
#include "OutputName.h"

#include <algorithm>
#include <cstdint>

namespace {
// The walk reads a block from each tag header on: it holds the header, an audio tag's data
// and often the next header too. Larger blocks would copy video the walk skips anyway;
// a file on disk is fetched ahead of the walk as a whole.
constexpr size_t tagBlockSize = 4096;

// Cut times are hundredths of a second, tag timestamps milliseconds. Timestamps have 24
// bits, so a time beyond 32 bits of milliseconds is as good as the largest one.
int32_t milliseconds(uint32_t cutTime) {
    return int32_t(std::min<uint64_t>(uint64_t(cutTime) * 10, INT32_MAX));
}
} // namespace

void FlvConverter::readInfo(const char *path) {
    InputFile input;
    if (!input.open(path)) {
        result_ = 3;
        return;
    }
    readInfo(input);
}

void FlvConverter::readInfo(ByteSource &input) {
    FlvParser parser;
    parser.inspect(input);
    if (parser.status() == 1) {
        result_ = 5;
        return;
    }
    result_ = 1;
    stereo_ = parser.isStereo();
    soundFormat_ = parser.soundFormat();
    sampleBits_ = parser.sampleBits();
    rate_ = parser.rateKHz();
}

void FlvConverter::convert(const char *inputPath, const char *outputPath, uint32_t cutStart,
                           uint32_t cutEnd, bool cut, const char *title, const char *artist) {
    result_ = 0;
    outputPath_.clear();
    InputFile input;
    if (!input.open(inputPath)) {
        result_ = 3;
        return;
    }
    std::string path = outputPath;
    result_ = OutputName::writeFree(path, [&](ByteSink &output) {
        convert(input, output, cutStart, cutEnd, cut, title, artist);
        return result_;
    });
    outputPath_ = path;
}

void FlvConverter::convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd,
                           bool cut, const char *title, const char *artist) {
    outputPath_.clear();
    // AAC LC, 44100 Hz, stereo, unless the stream says otherwise.
    uint8_t c0 = 0x12;
    uint8_t c1 = 0x10;
    MusicFileParts parts;
    FlvParser parser;
    BlockReader tags(input, tagBlockSize);
    parser.collect(tags, parts.media, milliseconds(cutStart), milliseconds(cutEnd), cut, c0, c1);
    if (parser.status() == 3 || parser.status() == 1) {
        result_ = parser.status() == 3 ? 4 : 5;
        return;
    }
    std::vector<uint32_t> sizes;
    sizes.reserve(parts.media.size());
    for (const ByteRange &frame : parts.media)
        sizes.push_back(uint32_t(frame.length));
    M4aFrameWriter writer(uint32_t(sizes.size()), sizes.data(), parser.mediaBytes());
    parts.header.resize(writer.headerLength());
    writer.writeHeader(parts.header.data(), c0, c1, title, artist);
    parts.tail.resize(M4aBoxTree::tailLength);
    writer.writeTail(parts.tail.data());
    result_ = MusicFileAssembler::write(parts, input, output);
}

std::string FlvConverter::nextFreeName(const std::string &path) {
    return OutputName::next(path);
}
