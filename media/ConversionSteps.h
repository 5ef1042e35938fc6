#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "ConversionResult.h"
#include "InputFile.h"
#include "MusicFileAssembler.h"
#include "MusicTags.h"
#include "OutputName.h"

#include <cstdint>
#include <string>

// What the caller asks of a conversion besides its input and output.
struct ConversionRequest {
    // In hundredths of a second on the timeline a player shows.
    uint32_t cutStart;
    uint32_t cutEnd;
    bool cut;
    // Items the caller sets; the input's own fill the rest, and title and artist from the
    // file's name come last (MusicTags::choose).
    const MusicTags &given;
    const MusicTags &fromName;
    // Seconds since 1970 for the music file's time stamps.
    uint64_t creationTime;
};

// The steps every converter takes: prepare(input, parts) works out the music file from the
// input, then the parts are written out. Only the preparation differs between formats; it
// returns Ready, a partial result whose parts are written all the same, or a refusal.
class ConversionSteps {
public:
    template <class Prepare>
    static ConversionResult run(ByteSource &input, ByteSink &output, Prepare &&prepare) {
        MusicFileParts parts;
        const ConversionResult prepared = prepare(input, parts);
        if (!goesOn(prepared))
            return prepared;
        return finish(prepared, MusicFileAssembler::write(parts, input, output));
    }

    // From a file into a new file under the first free name from outputPath, which ends as
    // the name written, or empty when none was.
    template <class Prepare>
    static ConversionResult runOnFiles(const char *inputPath, std::string &outputPath,
                                       Prepare &&prepare) {
        InputFile input;
        if (const ConversionResult unopened = InputFile::refusal(input.open(inputPath));
            unopened != ConversionResult::Ready) {
            outputPath.clear();
            return unopened;
        }
        MusicFileParts parts;
        const ConversionResult prepared = prepare(input, parts);
        if (!goesOn(prepared)) {
            outputPath.clear();
            return prepared;
        }
        return OutputName::writeFree(outputPath, [&](ByteSink &output) {
            return finish(prepared, MusicFileAssembler::write(parts, input, output));
        });
    }

private:
    static bool goesOn(ConversionResult prepared) {
        return prepared == ConversionResult::Ready || writesMusicFile(prepared);
    }
    // A partial preparation stays partial once written.
    static ConversionResult finish(ConversionResult prepared, ConversionResult written) {
        return written == ConversionResult::Written && prepared != ConversionResult::Ready
                   ? prepared
                   : written;
    }
};
