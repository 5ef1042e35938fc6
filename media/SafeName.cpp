/*
 * Shortens UTF-8 text to a byte limit at a character boundary, and turns titles into file names by
 * dropping hidden characters and edge dots and spaces and by marking Windows device names with
 * "_".
 */
#include "SafeName.h"

#include <algorithm>
#include <cctype>

namespace {

// The length of the invisible or reordering character at position, 0 when there is none.
size_t hiddenCharacter(const std::string &text, size_t position) {
    if (text.compare(position, 3, "\xEF\xBB\xBF") == 0) // U+FEFF
        return 3;
    // The other hidden characters are three bytes with lead byte 0xE2, so a shorter tail or
    // another lead byte ends the check.
    if (position + 3 > text.size() || text[position] != '\xE2')
        return 0;
    const auto second = static_cast<unsigned char>(text[position + 1]);
    const auto third = static_cast<unsigned char>(text[position + 2]);
    if (second == 0x80) // U+200B-U+200D, U+2028-U+2029, U+202A-U+202E
        return (third >= 0x8B && third <= 0x8D) || (third >= 0xA8 && third <= 0xAE) ? 3 : 0;
    if (second == 0x81) // U+2060, U+2066-U+2069
        return third == 0xA0 || (third >= 0xA6 && third <= 0xA9) ? 3 : 0;
    return 0;
}

bool equalNoCase(const std::string &text, const char *word) {
    const std::string other(word);
    return text.size() == other.size() &&
           std::equal(text.begin(), text.end(), other.begin(), [](char a, char b) {
               // Only text is uppercased, and the words are given in capitals, so "con" matches
               // "CON".
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

bool isDeviceName(const std::string &name) {
    for (const char *device : {"CON", "PRN", "AUX", "NUL"}) {
        if (equalNoCase(name, device))
            return true;
    }
    return name.size() == 4 &&
           (equalNoCase(name.substr(0, 3), "COM") || equalNoCase(name.substr(0, 3), "LPT")) &&
           name[3] >= '1' && name[3] <= '9';
}

} // namespace

std::string SafeName::fitted(const std::string &utf8, size_t bytes) {
    if (utf8.size() <= bytes)
        return utf8;
    // Continuation bytes have top bits 10; stepping back over them leaves out whole the character
    // that crosses the limit.
    size_t end = bytes;
    // Back to the first byte of a character.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    std::string cut = utf8.substr(0, end);
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut;
}

std::string SafeName::cleaned(const std::string &utf8Title) {
    std::string name;
    name.reserve(utf8Title.size());
    for (size_t i = 0; i < utf8Title.size();) {
        if (const size_t hidden = hiddenCharacter(utf8Title, i)) {
            i += hidden;
            continue;
        }
        name += utf8Title[i++];
    }
    // All leading dots go: "...x" becomes "x", and a name of dots alone becomes empty.
    name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
    const size_t last = name.find_last_not_of(". ");
    // npos means only dots and spaces were left, so everything is erased.
    name.erase(last == std::string::npos ? 0 : last + 1);

    // Windows takes "CON.txt" and "con " as the device, too.
    const size_t deviceEnd = std::min(name.find('.'), name.size());
    // The device word ends before the first dot, without the spaces before that dot: for "con
    // .txt", deviceEnd is 4 and wordEnd 2, giving "con".
    const size_t wordEnd = name.find_last_not_of(' ', deviceEnd == 0 ? 0 : deviceEnd - 1);
    if (wordEnd != std::string::npos && isDeviceName(name.substr(0, wordEnd + 1)))
        name.insert(wordEnd + 1, "_");
    return name;
}
