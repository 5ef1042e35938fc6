/*
 * Handles a download's part file beside its final name. It creates the part file anew or reopens
 * it without following links, moves it under the first free numbered name, finds an earlier
 * numbered name whose kept part belongs to the same url, and discards a kept part together with
 * its control file. A name counts as taken when it or its part file exists, dangling links
 * included.
 */
#include "PartFile.h"

#include "NextName.h"
#include "NoReplaceRename.h"
#include "PartRecord.h"
#include "SafeName.h"

#include <QFileInfo>
#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const int maxNumber = 9999;

bool existsOrLinks(const QString &path) {
    const QFileInfo info(path);
    // exists() follows links, so a dangling link reads as absent; isSymLink catches that case.
    return info.exists() || info.isSymLink();
}

QString nameFailure(const QString &path, const QString &fallback) {
    // A name whose encoded bytes exceed SafeName::maxNameBytes gets this clearer reason instead of
    // the system's message.
    if (size_t(QFile::encodeName(QFileInfo(path).fileName()).size()) > SafeName::maxNameBytes)
        return QStringLiteral("name too long");
    return fallback;
}

} // namespace

QString PartFile::partName(const QString &finalName) {
    return finalName + QLatin1String(SafeName::partSuffix);
}

bool PartFile::create(QFile &file, QString &reason) {
    // NewOnly refuses an existing path and does not follow a link there, dangling or not.
    // Unbuffered: what has arrived is on disk, for a resume after a crash and for a full
    // disk to show at the write that hits it.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return true;
    if (existsOrLinks(file.fileName()))
        reason = QStringLiteral("name taken");
    else if (file.error() == QFileDevice::ResourceError)
        reason = QStringLiteral("disk full");
    else
        reason = nameFailure(file.fileName(), file.errorString());
    return false;
}

bool PartFile::reopen(QFile &file) {
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
#ifdef Q_OS_WIN
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(mode))
        return false;
#else
    // O_NOFOLLOW refuses a link at the path, and fstat on the opened descriptor confirms a regular
    // file, so the file checked is the file written. Any failed check closes the descriptor here.
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
#endif
    return file.seek(file.size());
}

QString PartFile::moveIntoPlace(const QString &part, const QString &finalName, QString &reason) {
    QString name = finalName;
    // Tries finalName and then its numbered names, "Song.mp4", "Song(1).mp4" up to
    // "Song(9999).mp4", which is 10000 names in all.
    for (int n = 0; n <= maxNumber; ++n, name = nextName(name)) {
        // Another download's part file reserves its name.
        if (n > 0 && isTaken(name))
            continue;
        switch (renameNoReplace(part, name)) {
        case RenameResult::Renamed:
            return name;
        case RenameResult::Taken:
            continue;
        case RenameResult::Failed:
            reason = nameFailure(name, QStringLiteral("cannot rename"));
            return QString();
        }
    }
    reason = QStringLiteral("name taken");
    return QString();
}

QString PartFile::nextName(const QString &name) {
    return QString::fromStdString(NextName::ofPath(name.toStdString()));
}

QString PartFile::keptFor(const QUrl &url, const QString &target) {
    QString base = target;
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = target.lastIndexOf(QLatin1Char('.'));
    // With no dot after the last slash, or a dot only as the file name's first character, there is
    // no extension: for "a/.cfg" the number is sought at the end of the whole name.
    const qsizetype extension = dot <= slash + 1 ? target.size() : dot;
    static const QRegularExpression number(QStringLiteral("\\(\\d+\\)$"));
    const QRegularExpressionMatch match = number.match(target.left(extension));
    // For example, target "a/Song(2).mp4" gives base "a/Song.mp4", and the loop checks
    // "a/Song.mp4" and "a/Song(1).mp4", then stops at target.
    if (match.hasMatch())
        base.remove(match.capturedStart(), match.capturedLength());
    QString name = base;
    for (int n = 0; n <= maxNumber && name != target; ++n, name = nextName(name)) {
        const auto record = PartRecord::load(PartRecord::controlName(partName(name)));
        if (record && record->isFor(url))
            return name;
    }
    return target;
}

void PartFile::discardKept(const QString &target) {
    const QString control = PartRecord::controlName(partName(target));
    // Only a control file that loads as a valid record marks the part file as kept; otherwise
    // nothing is removed.
    if (!PartRecord::load(control))
        return;
    QFile::remove(partName(target));
    QFile::remove(control);
}

bool PartFile::isTaken(const QString &name) {
    return existsOrLinks(name) || existsOrLinks(partName(name));
}
