#include "PartFile.h"

#include "NextName.h"
#include "NoReplaceRename.h"
#include "SafeName.h"

#include <QFileInfo>

namespace {

const int maxNumber = 9999;

bool existsOrLinks(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString nameFailure(const QString &path, const QString &fallback) {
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

QString PartFile::moveIntoPlace(const QString &part, const QString &finalName, QString &reason) {
    QString name = finalName;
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

bool PartFile::isTaken(const QString &name) {
    return existsOrLinks(name) || existsOrLinks(partName(name));
}
