/*
 * Ties a part file to one version of a remote file. of() records a strong ETag, or else
 * Last-Modified, together with the length. matches() accepts a resumed answer only when it carries
 * the same validator and total. load() and save() keep the record as key=value lines in the
 * control file.
 */
#include "PartRecord.h"

#include <QFile>
#include <QNetworkReply>
#include <QSaveFile>

namespace {

QByteArray strongTag(const QNetworkReply &reply) {
    const QByteArray tag = reply.rawHeader("ETag").trimmed();
    // A weak tag may name another representation's bytes: useless for joining ranges.
    return tag.startsWith('"') && tag.endsWith('"') && tag.size() >= 2 ? tag : QByteArray();
}

// Lines are "key=value"; a value never holds a line break.
bool safeValue(const QByteArray &value) {
    return !value.contains('\n') && !value.contains('\r');
}

} // namespace

PartRecord PartRecord::of(const QUrl &url, const QNetworkReply &reply, qint64 length) {
    PartRecord record;
    record.url = storedUrl(url);
    record.etag = strongTag(reply);
    if (record.etag.isEmpty())
        record.lastModified = reply.rawHeader("Last-Modified").trimmed();
    record.length = length;
    return record;
}

bool PartRecord::matches(const QNetworkReply &reply, qint64 total) const {
    if (!canResume() || total != length)
        return false;
    return etag.isEmpty() ? reply.rawHeader("Last-Modified").trimmed() == lastModified
                          : strongTag(reply) == etag;
}

QUrl PartRecord::storedUrl(const QUrl &url) {
    return url.adjusted(QUrl::RemoveUserInfo);
}

QString PartRecord::controlName(const QString &partName) {
    return partName + QLatin1String(".ctl");
}

std::optional<PartRecord> PartRecord::load(const QString &controlName) {
    QFile file(controlName);
    // A control file is a few short lines; anything larger is not ours.
    if (file.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    PartRecord record;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines without "=" are skipped, unknown keys are ignored, and a repeated key keeps its
        // last value.
        const QByteArray key = line.left(equals), value = line.mid(equals + 1);
        if (equals < 0)
            continue;
        if (key == "url")
            record.url = QUrl::fromEncoded(value, QUrl::StrictMode);
        else if (key == "etag")
            record.etag = value;
        else if (key == "last-modified")
            record.lastModified = value;
        else if (key == "length")
            record.length = value.toLongLong();
    }
    // A url that still carries a user name or password is refused, as is a record lacking a
    // validator or a positive length.
    if (!record.url.isValid() || record.url != storedUrl(record.url) || !record.canResume())
        return std::nullopt;
    return record;
}

bool PartRecord::save(const QString &controlName) const {
    const QByteArray link = url.toEncoded();
    // A line break inside a value would read back as another key on load, so such a record is not
    // written at all.
    if (!safeValue(link) || !safeValue(etag) || !safeValue(lastModified))
        return false;
    // Written whole or not at all, so that a crash never leaves half a record.
    QSaveFile file(controlName);
    // The permissions are set on the open file before anything is written, so the committed
    // control file is readable by its owner alone.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.write("url=" + link + "\netag=" + etag + "\nlast-modified=" + lastModified +
               "\nlength=" + QByteArray::number(length) + '\n');
    return file.commit();
}
