#pragma once

#include "ConversionResult.h"
#include "OutputFile.h"

#include <string>

// Output names that never replace an existing file: song.m4a, song(1).m4a, song(2).m4a ...
class OutputName {
public:
    // The next candidate after path, which ends in a four-character extension, by the one
    // rule of NextName; the result ends in ".m4a".
    static std::string next(const std::string &path);

    // The music file of an input: the input path up to the last "." of its file name,
    // followed by "m4a"; ".m4a" is appended when the file name has no ".". Dots in folder
    // names never count, so the music file lands next to its input.
    static std::string musicFileFor(const std::string &inputPath);
    // The same with another extension.
    static std::string withExtension(const std::string &inputPath, const char *extension);

    // Writes a new file and names it the first free name from path on, candidates coming
    // from next. It is written under the temporary name of the first name from path on that
    // is neither taken nor being written. write(sink) returns a conversion result; one that
    // writes no music file, or a failed store, removes the file again, so a failed
    // conversion leaves nothing behind. path ends as the name written, or empty.
    using Next = std::string (*)(const std::string &path);
    template <class Write>
    static ConversionResult writeFree(std::string &path, Write &&write,
                                      Next next = &OutputName::next) {
        OutputFile output;
        if (!firstFree(output, &OutputFile::create, path, next)) {
            path.clear();
            return ConversionResult::OutputUnwritable;
        }
        ConversionResult result = write(output);
        if (writesMusicFile(result) &&
            !(output.finish() && firstFree(output, &OutputFile::name, path, next)))
            result = ConversionResult::OutputUnwritable;
        if (!writesMusicFile(result)) {
            output.discard();
            path.clear();
        }
        return result;
    }

private:
    // Takes the step with path and the names after it by next until it is done there;
    // false when it fails.
    static bool firstFree(OutputFile &file, OutputFile::Naming (OutputFile::*step)(const char *),
                          std::string &path, Next next);
};
