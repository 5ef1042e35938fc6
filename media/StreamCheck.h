#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a file holds, told from its first bytes: a file counts as a video only when it
// starts like one. Services answer a video they no longer offer with a web page.
class StreamCheck {
public:
    enum class Kind { Mp4, Flv, Text, Other };

    // So many first bytes tell the kind.
    static constexpr size_t headSize = 64;

    // path is 8-bit (file-system bytes; UTF-8 on Windows); an unreadable file is Other.
    static Kind ofFile(const std::string &path);
    static Kind ofHead(const uint8_t *head, size_t size);
    static bool isVideo(Kind kind) { return kind == Kind::Mp4 || kind == Kind::Flv; }
};
