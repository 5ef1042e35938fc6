#include "CommandLine.h"
#include "ConversionTexts.h"
#include "LineText.h"
#include "MergeTexts.h"
#include "Mp4Merger.h"
#include "MusicConversion.h"
#include "OutputFile.h"

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

void writeLine(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

int printFlvInfo(const std::string &path) {
    const ConversionTexts texts;
    MusicConversion reader;
    if (reader.readFlvInfo(path) != ConversionResult::Written) {
        writeLine(LineText::escaped(path) + '\t' + texts.flvInfoFailure(reader.result()));
        return 1;
    }
    const FlvAudioInfo &info = reader.flvInfo();
    writeLine("File: " + LineText::escaped(path));
    writeLine("Sound format: " + texts.flvSoundFormat(info.channelConfiguration, info.soundFormat));
    writeLine("Sample size: " + texts.flvSampleSize(info.sampleBits));
    writeLine("Sample rate: " + texts.flvSampleRate(info.sampleRate));
    return 0;
}

int merge(const std::string &video, const std::string &audio, const std::string &output) {
    Mp4Merger merger;
    merger.merge(video.c_str(), audio.c_str(),
                 (output.empty() ? Mp4Merger::outputFor(video) : output).c_str());
    const std::string &reported = merger.outputPath().empty() ? video : merger.outputPath();
    writeLine(LineText::escaped(reported) + '\t' +
              MergeTexts().result(merger.result(), merger.detail()));
    return merger.result() == MergeResult::Written ? 0 : 1;
}

} // namespace

// Paths are taken and printed as the bytes the system gave.
int main(int argc, char *argv[]) {
#ifdef __GLIBC__
    // A conversion's large lists are freed before the copy buffer is made: kept in the heap,
    // their pages are used again instead of being unmapped and faulted in afresh.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    CommandLine commandLine;
    if (!commandLine.parse(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fprintf(stderr, "clipwren-convert: %s\n%s", commandLine.error().c_str(),
                     CommandLine::usage());
        return 2;
    }

    // Ctrl-C leaves no half-written music file or merged file behind.
    OutputFile::removeTemporaryFilesOnInterrupt();
    switch (commandLine.mode()) {
    case CommandLine::Mode::Help:
        std::fputs(CommandLine::help().c_str(), stdout);
        return 0;
    case CommandLine::Mode::Version:
        std::fputs("clipwren-convert " CLIPWREN_VERSION "\n", stdout);
        return 0;
    case CommandLine::Mode::Info:
        return printFlvInfo(commandLine.files().front());
    case CommandLine::Mode::Merge:
        return merge(commandLine.files()[0], commandLine.files()[1], commandLine.output());
    case CommandLine::Mode::Convert:
        break;
    }

    const ConversionTexts texts;
    int status = 0;
    std::optional<MusicCut> cut;
    if (commandLine.hasCut())
        cut = MusicCut{commandLine.cut().start(), commandLine.cut().stop()};
    for (const std::string &file : commandLine.files()) {
        MusicConversion conversion;
        conversion.run(file, cut);
        // A partial conversion names the file it wrote, and fails all the same.
        const std::string &reported =
            conversion.outputPath().empty() ? file : conversion.outputPath();
        writeLine(LineText::escaped(reported) + '\t' +
                  texts.result(conversion.result(), conversion.kind(), conversion.detail()));
        if (!conversion.succeeded())
            status = 1;
    }
    return status;
}
