#include "OutputName.h"

#include <algorithm>

namespace {
// Decimal digits plus one, without leading zeros; no digits count as 0. Done on the text
// so that no number is too long.
std::string increment(const std::string &digits) {
    std::string number = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    for (size_t i = number.size(); i-- > 0;) {
        if (number[i] != '9') {
            ++number[i];
            return number;
        }
        number[i] = '0';
    }
    return "1" + number;
}
} // namespace

std::string OutputName::next(const std::string &path) {
    const std::string stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
    if (!stem.empty() && stem.back() == ')') {
        const size_t open = stem.rfind('(');
        if (open != std::string::npos) {
            const std::string digits = stem.substr(open + 1, stem.size() - open - 2);
            if (digits.find_first_not_of("0123456789") == std::string::npos)
                return stem.substr(0, open + 1) + increment(digits) + ").m4a";
        }
    }
    return stem + "(1).m4a";
}

std::string OutputName::musicFileFor(const std::string &inputPath) {
    const size_t nameStart = inputPath.find_last_of("/\\");
    const size_t dot = inputPath.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
        return inputPath + ".m4a";
    return inputPath.substr(0, dot + 1) + "m4a";
}

bool OutputName::nameFree(OutputFile &file, std::string &path) {
    for (;;) {
        switch (file.name(path.c_str())) {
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
