/*
 * Escapes a file name byte by byte, so that one output line holds exactly one name.
 */
#include "LineText.h"

#include <cstdio>

std::string LineText::escaped(const std::string &name) {
    std::string line;
    line.reserve(name.size());
    for (const char c : name) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            // Bytes at 0x80 or above are not below 0x20 once cast to unsigned char, so UTF-8
            // passes through unchanged. Byte 0x01 becomes "\x01", using 4 characters plus the
            // terminator in code[5].
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char code[5];
                std::snprintf(code, sizeof code, "\\x%02X",
                              unsigned(static_cast<unsigned char>(c)));
                line += code;
            } else {
                line += c;
            }
        }
    }
    return line;
}
