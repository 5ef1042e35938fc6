#include "Mp4Converter.h"

#include "BigEndian.h"
#include "InputFile.h"
#include "M4aBoxTree.h"
#include "M4aTableWriter.h"
#include "Mp4AudioTrack.h"
#include "Mp4TableCutter.h"
#include "MusicFileAssembler.h"
#include "OutputName.h"

#include <cstring>

void Mp4Converter::convert(const char *inputPath, const char *outputPath, uint32_t cutStart,
                           uint32_t cutEnd, bool cut, const char *title, const char *artist) {
    result_ = 0;
    outputPath_.clear();
    InputFile input;
    if (!input.open(inputPath)) {
        result_ = 3;
        return;
    }
    MusicFileParts parts;
    if (!prepare(input, cutStart, cutEnd, cut, title, artist, parts)) {
        result_ = 4;
        return;
    }
    std::string path = outputPath;
    result_ = OutputName::writeFree(
        path, [&](ByteSink &output) { return MusicFileAssembler::write(parts, input, output); });
    outputPath_ = path;
}

void Mp4Converter::convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd,
                           bool cut, const char *title, const char *artist) {
    outputPath_.clear();
    MusicFileParts parts;
    result_ = prepare(input, cutStart, cutEnd, cut, title, artist, parts)
                  ? MusicFileAssembler::write(parts, input, output)
                  : 4;
}

std::string Mp4Converter::nextFreeName(const std::string &path) {
    return OutputName::next(path);
}

bool Mp4Converter::findMovie(ByteSource &input, uint64_t &offset, uint32_t &size) {
    const uint64_t end = input.size();
    uint64_t position = 0;
    uint8_t head[8];
    while (end - position >= 8 && input.read(position, head, 8)) {
        size = readBe32(head);
        const bool whole = size >= 8 && size <= end - position;
        if (std::memcmp(head + 4, "moov", 4) == 0) {
            offset = position;
            return whole;
        }
        if (!whole || size == end - position)
            return false;
        position += size;
    }
    return false;
}

bool Mp4Converter::prepare(ByteSource &input, uint32_t cutStart, uint32_t cutEnd, bool cut,
                           const char *title, const char *artist, MusicFileParts &parts) {
    uint64_t moovOffset = 0;
    uint32_t moovSize = 0;
    if (!findMovie(input, moovOffset, moovSize))
        return false;
    std::vector<uint8_t> moov(moovSize);
    Mp4AudioTrack track;
    if (!input.read(moovOffset, moov.data(), moov.size()) || !track.find(moov.data(), moovSize))
        return false;

    if (!cut || cutEnd <= cutStart)
        cutStart = cutEnd = 0;
    // Cut times are hundredths of a second; the track counts in samples per second.
    const uint64_t factor = track.sampleRate / 100;
    Mp4TableCutter cutter;
    if (!cutter.cut(track, cutStart * factor, cutEnd * factor, input.size()))
        return false;

    M4aTableWriter writer(track.sampleRate, cutter.duration(), readBe32(track.stsd),
                          uint32_t(cutter.stts().size()), uint32_t(cutter.stsc().size()),
                          uint32_t(cutter.stsz().size()), uint32_t(cutter.stco().size()),
                          cutter.mediaSize());
    parts.header.resize(writer.headerLength());
    writer.writeHeader(parts.header.data(), track.stsd, cutter.stts().data(), cutter.stsc().data(),
                       cutter.stsz().data(), cutter.stco().data(), title, artist);
    parts.tail.resize(M4aBoxTree::tailLength);
    writer.writeTail(parts.tail.data());
    parts.media = cutter.ranges();
    return true;
}
