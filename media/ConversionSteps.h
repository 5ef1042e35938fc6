#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "ConversionResult.h"
#include "InputFile.h"
#include "MusicFileAssembler.h"
#include "OutputName.h"

#include <string>

// The steps every converter takes: prepare(input, parts) works out the music file from the
// input, then the parts are written out. Only the preparation differs between formats.
class ConversionSteps {
public:
    template <class Prepare>
    static ConversionResult run(ByteSource &input, ByteSink &output, Prepare &&prepare) {
        MusicFileParts parts;
        const ConversionResult prepared = prepare(input, parts);
        if (prepared != ConversionResult::Written)
            return prepared;
        return MusicFileAssembler::write(parts, input, output);
    }

    // From a file into a new file under the first free name from outputPath, which ends as
    // the name written, or empty when none was.
    template <class Prepare>
    static ConversionResult runOnFiles(const char *inputPath, std::string &outputPath,
                                       Prepare &&prepare) {
        InputFile input;
        if (!input.open(inputPath)) {
            outputPath.clear();
            return ConversionResult::InputUnreadable;
        }
        MusicFileParts parts;
        const ConversionResult prepared = prepare(input, parts);
        if (prepared != ConversionResult::Written) {
            outputPath.clear();
            return prepared;
        }
        return OutputName::writeFree(outputPath, [&](ByteSink &output) {
            return MusicFileAssembler::write(parts, input, output);
        });
    }
};
