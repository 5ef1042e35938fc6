#pragma once

#include "ConversionResult.h"
#include "OutputFile.h"

#include <string>

// Output names that never replace an existing file: song.m4a, song(1).m4a, song(2).m4a ...
class OutputName {
public:
    // The next candidate after path, which ends in a four-character extension.
    static std::string next(const std::string &path);

    // Writes a new file and names it the first free name from path on. write(sink)
    // returns a conversion result; one that writes no music file, or a failed store,
    // removes the file again, so a failed conversion leaves nothing behind. path ends as
    // the name written, or empty.
    template <class Write> static ConversionResult writeFree(std::string &path, Write &&write) {
        OutputFile output;
        if (!output.create(path.c_str())) {
            path.clear();
            return ConversionResult::OutputUnwritable;
        }
        ConversionResult result = write(output);
        if (writesMusicFile(result) && !(output.finish() && nameFree(output, path)))
            result = ConversionResult::OutputUnwritable;
        if (!writesMusicFile(result)) {
            output.discard();
            path.clear();
        }
        return result;
    }

private:
    static bool nameFree(OutputFile &file, std::string &path);
};
