/*
 * Reads artist and title from a file name. Only the last component is used, and its extension must
 * have three characters, counted as code points. A unique-name counter is stripped, then the stem
 * is split at the first spaced hyphen or en dash, else at a single bare hyphen. spaced records
 * which kind of split was used.
 */
#include "ArtistTitle.h"

#include <cctype>

namespace {

const std::string enDash = "\xE2\x80\x93";

// Skips UTF-8 continuation bytes (10xxxxxx), so each character counts once whatever its byte
// length.
size_t characters(const std::string &utf8) {
    size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Drops a "(n)" at the end that follows a character other than a space.
void dropCounter(std::string &stem) {
    if (stem.empty() || stem.back() != ')')
        return;
    // Walks back over the digits before ")". For "Song(2)" open stops at 5, the "(" sits at 4 and
    // "g" before it is no space, so the stem becomes "Song". "Song (2)" is kept as it is.
    size_t open = stem.size() - 1;
    while (open > 0 && isDigit(stem[open - 1]))
        --open;
    // open + 1 equal to the size means no digits, as in "()".
    if (open + 1 == stem.size() || open < 2 || stem[open - 1] != '(')
        return;
    if (std::isspace(static_cast<unsigned char>(stem[open - 2])))
        return;
    stem.resize(open - 1);
}

bool startsAt(const std::string &text, size_t at, const std::string &part) {
    return text.compare(at, part.size(), part) == 0;
}

// The first " - " or en dash with at most one space on each side: [start, end).
bool findSeparator(const std::string &stem, size_t &start, size_t &end) {
    for (size_t i = 0; i < stem.size(); ++i) {
        size_t dash = i;
        if (startsAt(stem, i, " - ")) {
            start = i;
            end = i + 3;
            return true;
        }
        // For "A – B" the space at 1 is followed by the en dash, so start is 1. end passes the
        // dash's three bytes to 5, then the space, to 6, giving "A" and "B".
        if (stem[i] == ' ' && startsAt(stem, i + 1, enDash))
            dash = i + 1;
        if (startsAt(stem, dash, enDash)) {
            start = i;
            end = dash + enDash.size();
            if (end < stem.size() && stem[end] == ' ')
                ++end;
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<ArtistTitle> ArtistTitle::fromFileName(const std::string &path) {
    const size_t separator = path.find_last_of("/\\");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);

    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || characters(name.substr(dot + 1)) != 3)
        return std::nullopt;
    std::string stem = name.substr(0, dot);
    dropCounter(stem);

    size_t start = 0;
    size_t end = 0;
    if (findSeparator(stem, start, end)) {
        // A separator at the very start leaves no artist, so the name gives nothing.
        if (start == 0)
            return std::nullopt;
        return ArtistTitle{stem.substr(0, start), stem.substr(end), true};
    }

    const size_t dash = stem.find('-');
    // Only a name with exactly one hyphen, not first, is split here.
    if (dash == std::string::npos || dash == 0 || dash != stem.rfind('-'))
        return std::nullopt;
    // A spaced hyphen on both sides was already taken by findSeparator, so at most one side has a
    // space to trim: "A -B" gives "A" and "B".
    const size_t artistEnd = stem[dash - 1] == ' ' ? dash - 1 : dash;
    const size_t titleStart = dash + 1 < stem.size() && stem[dash + 1] == ' ' ? dash + 2 : dash + 1;
    return ArtistTitle{stem.substr(0, artistEnd), stem.substr(titleStart), false};
}
