#ifndef CLIPWREN_NOREPLACERENAME_H
#define CLIPWREN_NOREPLACERENAME_H

#include <QString>

enum class RenameResult {
    Renamed,
    Taken,  // something, a dangling link included, already has the new name
    Failed, // any other reason
};

// Gives a file a new name in the same folder, in one step, and never replaces what already has
// that name. (QFile::rename falls back to copying into the new name, following a link there.)
RenameResult renameNoReplace(const QString &from, const QString &to);

#endif
