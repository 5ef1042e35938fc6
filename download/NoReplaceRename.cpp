/*
 * Renames a file without replacing the target. Windows uses MoveFileExW without the replace flag.
 * Elsewhere it uses renameat2 with RENAME_NOREPLACE where that is defined, and falls back to a
 * hard link followed by unlink.
 */
#include "NoReplaceRename.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

RenameResult renameNoReplace(const QString &from, const QString &to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                    reinterpret_cast<const wchar_t *>(to.utf16()), 0))
        return RenameResult::Renamed;
    const DWORD error = GetLastError();
    // Either code means the new name is already held; any other error counts as a plain failure.
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RenameResult::Taken
                                                                       : RenameResult::Failed;
}

#else

RenameResult renameNoReplace(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return RenameResult::Renamed;
    if (errno == EEXIST)
        return RenameResult::Taken;
    // Some file systems do not know the flag; a hard link does the same job there.
    if (errno != EINVAL && errno != ENOSYS)
        return RenameResult::Failed;
#endif
    // link fails with EEXIST when the target exists, so the new name is claimed in one step;
    // removing the old name then leaves the file under the new one only.
    if (link(source.constData(), target.constData()) != 0)
        return errno == EEXIST ? RenameResult::Taken : RenameResult::Failed;
    // A failed unlink is not reported, because the file already has its new name.
    unlink(source.constData());
    return RenameResult::Renamed;
}

#endif
