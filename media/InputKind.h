#pragma once

#include <string>

// Which converter reads a file: told by its first bytes, by its extension when
// they say nothing (unreadable or unknown content), else unknownAs.
enum class InputKind { Mp4, Flv };

// path is 8-bit (file-system bytes; UTF-8 on Windows).
InputKind detectInputKind(const std::string &path, InputKind unknownAs);
