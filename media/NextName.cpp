/*
 * Splits a stem into its base and a trailing parenthesised counter, raises the counter as decimal
 * text and joins them again; ofPath applies this only to the stem of the last path component.
 */
#include "NextName.h"

#include <algorithm>

NextName::Counted NextName::split(const std::string &stem) {
    if (stem.empty() || stem.back() != ')')
        return {stem, std::string()};
    const size_t open = stem.rfind('(');
    if (open == std::string::npos)
        return {stem, std::string()};
    // Takes the text between the last "(" and the final ")": for "a(12)", open is 1, so the length
    // is 5-1-2=2, giving "12".
    const std::string digits = stem.substr(open + 1, stem.size() - open - 2);
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return {stem, std::string()};
    return {stem.substr(0, open), digits};
}

// Done on the text, so that no number is too long.
std::string NextName::increment(const std::string &digits) {
    // Leading zeros go first; "000" or "" leaves an empty number, which the loop skips and the
    // last line turns into "1".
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

std::string NextName::ofStem(const std::string &stem) {
    const Counted counted = split(stem);
    return counted.base + "(" + increment(counted.digits) + ")";
}

std::string NextName::ofPath(const std::string &path) {
    const size_t separator = path.find_last_of("/\\");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = path.rfind('.');
    // A dot at nameStart or before it is not taken as an extension, so ".hidden" and "a.b/song"
    // count on the whole name.
    if (dot == std::string::npos || dot <= nameStart)
        dot = path.size();
    return ofStem(path.substr(0, dot)) + path.substr(dot);
}
