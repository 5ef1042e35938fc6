#pragma once

#include <QString>

// Which converter reads a file: told by its first bytes, by its extension when
// they say nothing (unreadable or unknown content), else unknownAs.
enum class InputKind { Mp4, Flv };

InputKind detectInputKind(const QString &path, InputKind unknownAs);
