#include "CommandLine.h"
#include "ConverterMessages.h"
#include "FlvConverter.h"
#include "MediaPath.h"
#include "MusicConversion.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void writeLine(const QByteArray &line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

int printFlvInfo(const QString &path) {
    FlvConverter reader;
    const QByteArray bytes = MediaPath::converterBytes(path);
    reader.readInfo(bytes.constData());
    if (reader.result() != ConversionResult::Written) {
        writeLine(bytes + '\t' + ConverterMessages::flvInfoFailure(reader.result()).toUtf8());
        return 1;
    }
    const FlvAudioInfo &info = reader.info();
    writeLine("File: " + bytes);
    writeLine(
        "Sound format: " +
        ConverterMessages::flvSoundFormat(info.channelConfiguration, info.soundFormat).toUtf8());
    writeLine("Sample size: " + ConverterMessages::flvSampleSize(info.sampleBits).toUtf8());
    writeLine("Sample rate: " + ConverterMessages::flvSampleRate(info.sampleRate).toUtf8());
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    CommandLine commandLine;
    if (!commandLine.parse(app.arguments().mid(1))) {
        std::fprintf(stderr, "clipwren-convert: %s\n%s", qPrintable(commandLine.error()),
                     qPrintable(CommandLine::usage()));
        return 2;
    }

    switch (commandLine.mode()) {
    case CommandLine::Mode::Help:
        std::fputs(qPrintable(CommandLine::help()), stdout);
        return 0;
    case CommandLine::Mode::Info:
        return printFlvInfo(commandLine.files().constFirst());
    case CommandLine::Mode::Convert:
        break;
    }

    int status = 0;
    std::optional<MusicConversion::Cut> cut;
    if (commandLine.hasCut())
        cut = MusicConversion::Cut{commandLine.cut().start(), commandLine.cut().stop()};
    for (const QString &file : commandLine.files()) {
        MusicConversion conversion;
        conversion.run(file, cut);
        // A partial conversion names the file it wrote, and fails all the same.
        const QString &reported =
            conversion.outputPath().isEmpty() ? file : conversion.outputPath();
        writeLine(MediaPath::converterBytes(reported) + '\t' + conversion.message().toUtf8());
        if (!conversion.succeeded())
            status = 1;
    }
    return status;
}
