#include "FlvConverter.h"

#include "AacConfig.h"
#include "InputFile.h"
#include "MusicFileWriter.h"
#include "OutputName.h"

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
    // AAC LC, 44100 Hz, stereo, unless the stream says otherwise.
    uint8_t c0 = 0x12;
    uint8_t c1 = 0x10;
    SampleTable table;
    // Cut times are hundredths of a second, tag timestamps milliseconds.
    switch (FlvParser::collect(input, table.samples, uint64_t(cutStart) * 10, uint64_t(cutEnd) * 10,
                               cut, c0, c1)) {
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
    table.timescale = AacConfig::sampleRate(c0, c1);
    table.description = MusicFileWriter::aacDescription(c0, c1);
    return MusicFileWriter::write(table, title, artist, MusicFileWriter::Brands::FourWithZero,
                                  parts)
               ? ConversionResult::Written
               : ConversionResult::OutputUnwritable;
}

std::string FlvConverter::nextFreeName(const std::string &path) {
    return OutputName::next(path);
}
