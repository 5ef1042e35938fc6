#pragma once

#include "CutRange.h"

#include <string>
#include <vector>

// The arguments of clipwren-convert.
class CommandLine {
public:
    enum class Mode { Convert, Info, Merge, Help, Version };

    // arguments without the program name. False, with error() set, on a usage error.
    bool parse(const std::vector<std::string> &arguments);

    Mode mode() const { return mode_; }
    const std::vector<std::string> &files() const { return files_; }
    bool hasCut() const { return hasCut_; }
    const CutRange &cut() const { return cut_; }
    // The merged file's name given with -o; empty when none was.
    const std::string &output() const { return output_; }
    const std::string &error() const { return error_; }

    static const char *usage();
    static std::string help();

private:
    bool fail(const std::string &error);

    Mode mode_ = Mode::Convert;
    std::vector<std::string> files_;
    bool hasCut_ = false;
    CutRange cut_;
    std::string output_;
    std::string error_;
};
