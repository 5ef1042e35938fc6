#pragma once

#include <string>

// The one numbering rule for taken names, used by downloads, part files and conversions:
// "song" -> "song(1)", "song(1)" -> "song(2)", "song(9)" -> "song(10)". A stem ending in
// "(" digits ")" is counted on (no digits count as 0, leading zeros are dropped, any
// length), every other stem gets "(1)": "song(a)" -> "song(a)(1)".
class NextName {
public:
    // A stem as its name and its counter's digits: "song(07)" -> "song" and "07";
    // "song()" -> "song" and ""; "song" -> "song" and "".
    struct Counted {
        std::string base;
        std::string digits;
    };
    static Counted split(const std::string &stem);
    // The decimal number one greater, without leading zeros: "" -> "1", "099" -> "100".
    static std::string increment(const std::string &digits);

    // The next candidate for a stem.
    static std::string ofStem(const std::string &stem);
    // The next candidate for a path: counted before the extension of its last component
    // (from its last "." that is not the name's first character), so that dots and
    // parentheses of folder names never count. "a/Song.mp4" -> "a/Song(1).mp4".
    static std::string ofPath(const std::string &path);
};
