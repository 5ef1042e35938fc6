/*
 * Prefers the working-folder copy, checked on each call, over the built-in resource.
 */
#include "PictureFile.h"

#include <QFileInfo>

QString PictureFile::path(const QString &name) {
    const QString local = QStringLiteral("images/") + name;
    return QFileInfo::exists(local) ? local : QStringLiteral(":/images/") + name;
}
