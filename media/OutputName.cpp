/*
 * Builds output paths and drives an OutputFile step, create or name, along successive candidate
 * names until one is not taken.
 */
#include "OutputName.h"

#include "NextName.h"

std::string OutputName::next(const std::string &path) {
    // Cuts off the last four characters before counting, so "song.m4a" becomes "song", then
    // "song(1)" plus ".m4a"; shorter paths count from an empty stem.
    return NextName::ofStem(path.substr(0, path.size() >= 4 ? path.size() - 4 : 0)) + ".m4a";
}

std::string OutputName::musicFileFor(const std::string &inputPath) {
    return withExtension(inputPath, "m4a");
}

std::string OutputName::withExtension(const std::string &inputPath, const char *extension) {
    const size_t nameStart = inputPath.find_last_of("/\\");
    const size_t dot = inputPath.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
        return inputPath + '.' + extension;
    return inputPath.substr(0, dot + 1) + extension;
}

bool OutputName::firstFree(OutputFile &file, OutputFile::Naming (OutputFile::*step)(const char *),
                           std::string &path, Next next) {
    for (;;) {
        // Has no limit of its own: it ends only on Done or Failed, as each Exists moves path on to
        // the next candidate.
        switch ((file.*step)(path.c_str())) {
        case OutputFile::Naming::Done:
            return true;
        case OutputFile::Naming::Failed:
            return false;
        case OutputFile::Naming::Exists:
            path = next(path);
            break;
        }
    }
}
