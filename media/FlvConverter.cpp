#include "FlvConverter.h"

#include "AacConfig.h"
#include "BlockReader.h"
#include "ConversionSteps.h"
#include "InputFile.h"
#include "MusicFileWriter.h"
#include "OutputName.h"

#include <utility>

namespace {
// The walk reads a block from each tag header on: it holds the header, an audio tag's data
// and often the next header too. Larger blocks would copy video the walk skips anyway;
// a file on disk is fetched ahead of the walk as a whole.
constexpr size_t tagBlockSize = 4096;
} // namespace

void FlvConverter::readInfo(const char *path) {
    InputFile input;
    if (!input.open(path)) {
        result_ = ConversionResult::InputUnreadable;
        return;
    }
    readInfo(input);
}

void FlvConverter::readInfo(ByteSource &input) {
    FlvAudioInfo info;
    if (!FlvParser::inspect(input, info)) {
        result_ = ConversionResult::NotThisFormat;
        return;
    }
    result_ = ConversionResult::Written;
    info_ = info;
}

void FlvConverter::convert(const char *inputPath, const char *outputPath, uint32_t cutStart,
                           uint32_t cutEnd, bool cut, const char *title, const char *artist) {
    outputPath_ = outputPath;
    result_ = ConversionSteps::runOnFiles(
        inputPath, outputPath_, [&](ByteSource &input, MusicFileParts &parts) {
            return prepare(input, cutStart, cutEnd, cut, title, artist, parts);
        });
}

void FlvConverter::convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd,
                           bool cut, const char *title, const char *artist) {
    outputPath_.clear();
    result_ = ConversionSteps::run(input, output, [&](ByteSource &source, MusicFileParts &parts) {
        return prepare(source, cutStart, cutEnd, cut, title, artist, parts);
    });
}

ConversionResult FlvConverter::prepare(ByteSource &input, uint32_t cutStart, uint32_t cutEnd,
                                       bool cut, const char *title, const char *artist,
                                       MusicFileParts &parts) {
    if (cut && cutEnd <= cutStart)
        return ConversionResult::ReversedCut;
    FlvStream stream;
    BlockReader tags(input, tagBlockSize);
    // Cut times are hundredths of a second, tag timestamps milliseconds.
    switch (FlvParser::collect(tags, uint64_t(cutStart) * 10, uint64_t(cutEnd) * 10, cut, stream)) {
    case FlvParser::Status::NotFlv:
        return ConversionResult::NotThisFormat;
    case FlvParser::Status::NotAac:
        return ConversionResult::NoAac;
    case FlvParser::Status::NothingFound:
        // A file without audio gives a music file without frames; a cut must catch some.
        if (cut)
            return ConversionResult::EmptyCut;
        break;
    case FlvParser::Status::AacTaken:
        break;
    }
    SampleTable table;
    table.timescale = AacConfig::sampleRate(stream.c0, stream.c1);
    table.description = MusicFileWriter::aacDescription(stream.c0, stream.c1);
    table.samples = std::move(stream.frames);
    const bool named = (title && *title) || (artist && *artist);
    return MusicFileWriter::write(table, named ? title : stream.title.c_str(),
                                  named ? artist : stream.artist.c_str(),
                                  MusicFileWriter::Brands::FourWithZero, parts)
               ? ConversionResult::Written
               : ConversionResult::OutputUnwritable;
}

std::string FlvConverter::nextFreeName(const std::string &path) {
    return OutputName::next(path);
}
