#ifndef CLIPWREN_PARTRECORD_H
#define CLIPWREN_PARTRECORD_H

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkReply;

// What the first answer said of the file being downloaded: its validator and length. A
// resumed answer is joined to the part file only when it names the same file. Kept beside
// the part file as "NAME.part.ctl" (key=value lines), so that a download cut by a failure or
// a crash resumes later.
struct PartRecord {
    // As the download was asked for, before any redirect, without user name or password:
    // see storedUrl.
    QUrl url;
    QByteArray etag;         // strong entity tag, quotes included; empty when none
    QByteArray lastModified; // used only without a strong entity tag
    qint64 length = -1;      // the whole file's size; -1 when unknown

    // The validators and length a 200 or a whole 206 gives.
    static PartRecord of(const QUrl &url, const QNetworkReply &reply, qint64 length);

    // Without a validator and a length a resumed answer cannot be checked.
    bool canResume() const { return length > 0 && !(etag.isEmpty() && lastModified.isEmpty()); }
    // The If-Range value: the entity tag, else the date.
    QByteArray validator() const { return etag.isEmpty() ? lastModified : etag; }
    // The answer carries this record's validator and says the file has this record's length.
    bool matches(const QNetworkReply &reply, qint64 total) const;

    // What is kept of an address: anything but its user name and password, which are never
    // written to disk.
    static QUrl storedUrl(const QUrl &url);
    // This record is of a download asked for at url.
    bool isFor(const QUrl &askedUrl) const { return url == storedUrl(askedUrl); }

    static QString controlName(const QString &partName);
    // Empty when the control file is missing, unreadable or incomplete.
    static std::optional<PartRecord> load(const QString &controlName);
    // Readable by the user alone.
    bool save(const QString &controlName) const;
};

#endif
