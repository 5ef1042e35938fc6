/*
 * Picks the converter for a file: by its first bytes when they show FLV or MP4, else by a
 * case-blind extension, else by the caller's default.
 */
#include "InputKind.h"

#include "StreamCheck.h"

#include <cctype>

namespace {

// ending must be lower case, since only text is folded, so "Clip.FLV" ends with ".flv".
bool endsWithNoCase(const std::string &text, const char *ending) {
    const std::string end(ending);
    if (text.size() < end.size())
        return false;
    for (size_t i = 0; i < end.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    }
    return true;
}

} // namespace

InputKind detectInputKind(const std::string &path, InputKind unknownAs) {
    switch (StreamCheck::ofFile(path)) {
    case StreamCheck::Kind::Flv:
        return InputKind::Flv;
    case StreamCheck::Kind::Mp4:
        return InputKind::Mp4;
    case StreamCheck::Kind::Text:
    case StreamCheck::Kind::Other:
        break;
    }
    if (endsWithNoCase(path, ".flv"))
        return InputKind::Flv;
    if (endsWithNoCase(path, ".mp4"))
        return InputKind::Mp4;
    return unknownAs;
}
