#include "PartFile.h"

#include "NoReplaceRename.h"
#include "PartRecord.h"

#include <QFileInfo>
#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const int maxNumber = 9999;
// The longest file name most file systems take, in bytes (or UTF-16 units on Windows).
const int longestName = 255;

bool existsOrLinks(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString nameFailure(const QString &path, const QString &fallback) {
    if (QFile::encodeName(QFileInfo(path).fileName()).size() > longestName)
        return QStringLiteral("name too long");
    return fallback;
}

} // namespace

QString PartFile::partName(const QString &finalName) {
    return finalName + QLatin1String(".part");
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
    for (int n = 0; n <= maxNumber; ++n) {
        const QString name = n == 0 ? finalName : numberedName(finalName, n);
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

QString PartFile::keptFor(const QUrl &url, const QString &target) {
    QString base = target;
    static const QRegularExpression number(QStringLiteral("\\(\\d+\\)$"));
    const QRegularExpressionMatch match = number.match(target.left(extensionAt(target)));
    if (match.hasMatch())
        base.remove(match.capturedStart(), match.capturedLength());
    for (int n = 0; n <= maxNumber; ++n) {
        const QString name = n == 0 ? base : numberedName(base, n);
        if (name == target)
            break;
        const auto record = PartRecord::load(PartRecord::controlName(partName(name)));
        if (record && record->url == url)
            return name;
    }
    return target;
}

void PartFile::discardKept(const QString &target) {
    const QString control = PartRecord::controlName(partName(target));
    if (!PartRecord::load(control))
        return;
    QFile::remove(partName(target));
    QFile::remove(control);
}

qsizetype PartFile::extensionAt(const QString &name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= slash + 1 ? name.size() : dot;
}

QString PartFile::numberedName(const QString &finalName, int n) {
    QString name = finalName;
    return name.insert(extensionAt(finalName), QStringLiteral("(%1)").arg(n));
}

bool PartFile::isTaken(const QString &name) {
    return existsOrLinks(name) || existsOrLinks(partName(name));
}
