#include "FlvConverter.h"

#include "AacConfig.h"
#include "InputFile.h"
#include "MusicFileWriter.h"
#include "OutputName.h"

#include <utility>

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
    outputPath_.clear();
    InputFile input;
    if (!input.open(inputPath)) {
        result_ = ConversionResult::InputUnreadable;
        return;
    }
    MusicFileParts parts;
    result_ = prepare(input, cutStart, cutEnd, cut, title, artist, parts);
    if (result_ != ConversionResult::Written)
        return;
    std::string path = outputPath;
    result_ = OutputName::writeFree(
        path, [&](ByteSink &output) { return MusicFileAssembler::write(parts, input, output); });
    outputPath_ = path;
}

void FlvConverter::convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd,
                           bool cut, const char *title, const char *artist) {
    outputPath_.clear();
    MusicFileParts parts;
    result_ = prepare(input, cutStart, cutEnd, cut, title, artist, parts);
    if (result_ == ConversionResult::Written)
        result_ = MusicFileAssembler::write(parts, input, output);
}

ConversionResult FlvConverter::prepare(ByteSource &input, uint32_t cutStart, uint32_t cutEnd,
                                       bool cut, const char *title, const char *artist,
                                       MusicFileParts &parts) {
    if (cut && cutEnd <= cutStart)
        return ConversionResult::ReversedCut;
    FlvStream stream;
    // Cut times are hundredths of a second, tag timestamps milliseconds.
    switch (
        FlvParser::collect(input, uint64_t(cutStart) * 10, uint64_t(cutEnd) * 10, cut, stream)) {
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
