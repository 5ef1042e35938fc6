#include "CommandLine.h"
#include "ConverterMessages.h"
#include "FileConversion.h"
#include "FlvConverter.h"
#include "MediaPath.h"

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
    if (reader.result() != 1) {
        QString message = ConverterMessages::flvInfoFailure(reader.result());
        if (message.isEmpty())
            message = ConverterMessages::flvResult(reader.result());
        writeLine(bytes + '\t' + message.toUtf8());
        return 1;
    }
    writeLine("File: " + bytes);
    writeLine("Sound format: " +
              ConverterMessages::flvSoundFormat(reader.isStereo(), reader.soundFormat()).toUtf8());
    writeLine("Sample size: " + ConverterMessages::flvSampleSize(reader.sampleBits()).toUtf8());
    writeLine("Sample rate: " + ConverterMessages::flvSampleRate(reader.rateKHz()).toUtf8());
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
    for (const QString &file : commandLine.files()) {
        const FileConversion conversion(file, commandLine.hasCut() ? &commandLine.cut() : nullptr);
        writeLine(conversion.reportedPath() + '\t' + conversion.message().toUtf8());
        if (!conversion.succeeded())
            status = 1;
    }
    return status;
}
