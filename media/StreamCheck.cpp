/*
 * Tells a file's kind from at most its first 64 bytes. ofFile reads that head and hands it to
 * ofHead, which tries an MP4 box header first, then the FLV signature, then a text test, and
 * otherwise answers Other.
 */
#include "StreamCheck.h"

#include "BigEndian.h"
#include "InputFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The boxes an MP4 or QuickTime file starts with.
const char *const firstBoxes[] = {"ftyp", "styp", "moov", "mdat", "free", "skip",
                                  "wide", "pdin", "sidx", "moof", "pnot", "uuid"};

bool startsWithBox(const uint8_t *head, size_t size) {
    if (size < 8)
        return false;
    // A size from 2 to 7 cannot hold the box's own 8-byte header, so such a head is no box: 8 or
    // 0x20 pass, 5 fails.
    const uint32_t boxSize = readBe32(head);
    // 0: up to the end of the file; 1: a 64-bit size follows the type.
    if (boxSize != 0 && boxSize != 1 && boxSize < 8)
        return false;
    return std::any_of(std::begin(firstBoxes), std::end(firstBoxes),
                       [&](const char *box) { return std::memcmp(head + 4, box, 4) == 0; });
}

bool looksLikeText(const uint8_t *head, size_t size) {
    if (size == 0)
        return false;
    // Bytes 0x7f and above count as text, so UTF-8 pages pass; any other control byte, such as
    // NUL, makes the head Other.
    return std::all_of(head, head + size,
                       [](uint8_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; });
}

} // namespace

StreamCheck::Kind StreamCheck::ofFile(const std::string &path) {
    InputFile file;
    if (file.open(path.c_str()) != InputFile::Opening::Done)
        return Kind::Other;
    uint8_t head[headSize];
    const size_t size = size_t(std::min<uint64_t>(file.size(), headSize));
    if (!file.read(0, head, size))
        return Kind::Other;
    return ofHead(head, size);
}

StreamCheck::Kind StreamCheck::ofHead(const uint8_t *head, size_t size) {
    if (startsWithBox(head, size))
        return Kind::Mp4;
    // "FLV", version 1.
    if (size >= 4 && std::memcmp(head, "FLV\x01", 4) == 0)
        return Kind::Flv;
    return looksLikeText(head, size) ? Kind::Text : Kind::Other;
}
