#pragma once

#include <cstddef>
#include <string>

// What every file name the program makes keeps to, on every system it builds for.
class SafeName {
public:
    // A download is written under its name followed by this until it is complete.
    static constexpr const char *partSuffix = ".part";
    // The longest file name, in bytes of UTF-8, that common file systems take.
    static constexpr size_t maxNameBytes = 255;

    // The longest start of a UTF-8 text that takes at most `bytes` bytes, cut between
    // characters, without trailing spaces.
    static std::string fitted(const std::string &utf8, size_t bytes);

    // A UTF-8 title made fit to name a file: bidirectional controls (U+202A-U+202E,
    // U+2066-U+2069), zero-width characters (U+200B-U+200D, U+2060, U+FEFF) and line and
    // paragraph separators removed, so that a name shows what it is; leading dots (a
    // hidden file) and trailing dots and spaces (dropped by Windows) removed; a Windows
    // device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without extension, any
    // case) followed by "_". May come back empty.
    static std::string cleaned(const std::string &utf8Title);
};
