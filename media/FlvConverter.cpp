#include "FlvConverter.h"

#include "AacConfig.h"
#include "BlockReader.h"
#include "ConversionSteps.h"
#include "InputFile.h"
#include "MusicFileWriter.h"
#include "OutputName.h"

#include <utility>

namespace {
// The walk reads the file in blocks that hold many tags, so that its reads follow one
// another and the system fetches ahead in large steps. Blocks of a few KB from each tag
// header leave gaps that make reads on a cold file wait one by one, and announcing the
// whole file piece by piece costs more than copying the video the walk skips.
constexpr size_t tagBlockSize = 1 << 20;
} // namespace

void FlvConverter::readInfo(const char *path) {
    InputFile input;
    if (const ConversionResult unopened = InputFile::refusal(input.open(path));
        unopened != ConversionResult::Ready) {
        result_ = unopened;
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
                           uint32_t cutEnd, bool cut, const MusicTags &tags,
                           const MusicTags &fromName) {
    outputPath_ = outputPath;
    detail_ = ConversionDetail();
    const ConversionRequest request{cutStart, cutEnd, cut, tags, fromName, clock_()};
    result_ = ConversionSteps::runOnFiles(inputPath, outputPath_,
                                          [&](ByteSource &input, MusicFileParts &parts) {
                                              return prepare(input, request, parts, detail_);
                                          });
}

void FlvConverter::convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd,
                           bool cut, const MusicTags &tags, const MusicTags &fromName) {
    outputPath_.clear();
    detail_ = ConversionDetail();
    const ConversionRequest request{cutStart, cutEnd, cut, tags, fromName, clock_()};
    result_ = ConversionSteps::run(input, output, [&](ByteSource &source, MusicFileParts &parts) {
        return prepare(source, request, parts, detail_);
    });
}

ConversionResult FlvConverter::prepare(ByteSource &input, const ConversionRequest &request,
                                       MusicFileParts &parts, ConversionDetail &detail) {
    if (request.cut && request.cutEnd <= request.cutStart)
        return ConversionResult::ReversedCut;
    FlvStream stream;
    BlockReader tags(input, tagBlockSize);
    // Cut times are hundredths of a second, tag timestamps milliseconds.
    switch (FlvParser::collect(tags, uint64_t(request.cutStart) * 10, uint64_t(request.cutEnd) * 10,
                               request.cut, stream)) {
    case FlvParser::Status::NotFlv:
        return ConversionResult::NotThisFormat;
    case FlvParser::Status::NotAac:
        return ConversionResult::NoAac;
    case FlvParser::Status::NoAudio:
        return ConversionResult::NoFlvAudio;
    case FlvParser::Status::NothingFound:
        return request.cut ? ConversionResult::EmptyCut : ConversionResult::NoFlvAudio;
    case FlvParser::Status::AacTaken:
        break;
    }
    SampleTable table;
    table.timescale = AacConfig::sampleRate(stream.config[0], stream.config[1]);
    table.description = MusicFileWriter::aacDescription(stream.config);
    // Where the frames end when played one after another: their timestamps may start again
    // where another recording is joined on, and the change comes with it.
    uint64_t playedMs = 0;
    if (stream.formatChanges) {
        uint64_t length = 0;
        for (const Sample &frame : stream.frames)
            length += frame.duration;
        playedMs = stream.timestamps.front() + length * 1000 / table.timescale;
    }
    bool reachesEnd = true;
    const ConversionResult selected = select(request, stream, table, reachesEnd);
    if (selected != ConversionResult::Ready)
        return selected;
    if (!MusicFileWriter::write(table,
                                MusicTags::choose(request.given, stream.tags, request.fromName),
                                MusicFileWriter::Brands::FourWithZero, request.creationTime, parts))
        return ConversionResult::OutputUnwritable;
    if (!reachesEnd)
        return ConversionResult::Ready;
    if (stream.formatChanges) {
        detail.stoppedAtMs = playedMs;
        return ConversionResult::PartialFormatChange;
    }
    if (stream.cutShort) {
        detail.stoppedAtMs = stream.timestamps.back() +
                             uint64_t(table.samples.back().duration) * 1000 / table.timescale;
        return ConversionResult::PartialCutShort;
    }
    return ConversionResult::Ready;
}

ConversionResult FlvConverter::select(const ConversionRequest &request, FlvStream &stream,
                                      SampleTable &table, bool &reachesEnd) {
    std::vector<Sample> &frames = stream.frames;
    const std::vector<uint64_t> &times = stream.timestamps;
    const uint64_t rate = table.timescale;
    const uint64_t frameMs = uint64_t(frames.back().duration) * 1000 / rate;
    const uint64_t lastEnd = times.back() + frameMs;
    if (!request.cut) {
        table.samples = std::move(frames);
        table.playAll();
        return ConversionResult::Ready;
    }
    const uint64_t start = uint64_t(request.cutStart) * 10;
    const uint64_t end = uint64_t(request.cutEnd) * 10;
    // The frame during which the start falls, and the last one that starts before the stop.
    size_t played = 0;
    while (played + 1 < frames.size() && times[played + 1] <= start)
        ++played;
    // A start in a gap between frames plays from the next one.
    if (start >= times[played] + frameMs && played + 1 < frames.size())
        ++played;
    size_t last = played;
    while (last + 1 < frames.size() && times[last + 1] < end)
        ++last;
    const uint64_t from = std::max(start, times[played]);
    if (times[played] >= end || from >= lastEnd)
        return ConversionResult::EmptyCut;
    // The frame before the first one played goes along for the decoder.
    const size_t first = played > 0 ? played - 1 : 0;
    uint64_t total = 0;
    for (size_t i = first; i <= last; ++i)
        total += frames[i].duration;
    const uint64_t before = played > first ? frames[first].duration : 0;
    table.skip = before + std::min<uint64_t>((from - times[played]) * rate / 1000,
                                             frames[played].duration - 1);
    table.length = std::min((end - from) * rate / 1000, total - table.skip);
    reachesEnd = end > lastEnd;
    table.samples.assign(frames.begin() + ptrdiff_t(first), frames.begin() + ptrdiff_t(last) + 1);
    return ConversionResult::Ready;
}

std::string FlvConverter::nextFreeName(const std::string &path) {
    return OutputName::next(path);
}
