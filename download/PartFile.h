#ifndef CLIPWREN_PARTFILE_H
#define CLIPWREN_PARTFILE_H

#include <QFile>
#include <QString>
#include <QUrl>

// A download is written to "NAME.part" beside its final name NAME and takes that name only
// once it is complete, so that a file under a final name is always whole. The part file is
// created anew, never over an existing file or through a link, unless its control file says
// that it is the kept part of the same download.
class PartFile {
public:
    static QString partName(const QString &finalName);

    // Opens file, already named after its part file, as a new file. False, with the reason,
    // when the part file exists or cannot be created.
    static bool create(QFile &file, QString &reason);
    // Opens file, already named after its part file, to add to what it holds: only a plain
    // file, never through a link. False when there is none such.
    static bool reopen(QFile &file);

    // Gives the closed part file its final name, or the next free name when that is
    // taken, without ever replacing a file. Returns the name it now has; empty, with the
    // reason, when it could not be moved.
    static QString moveIntoPlace(const QString &part, const QString &finalName, QString &reason);

    // The name tried after a taken one, by the rule of NextName: "a/Song.mp4" ->
    // "a/Song(1).mp4", "a/Song(1).mp4" -> "a/Song(2).mp4".
    static QString nextName(const QString &name);
    // The name, in target's numbered family ("Song.mp4", "Song(1).mp4", ...) before target,
    // whose part file is kept for url; target when there is none. A download started again
    // gets a new free name, while its kept part file sits under the earlier one.
    static QString keptFor(const QUrl &url, const QString &target);

    // Removes the part file kept for target and its control file, for a download that will
    // not be tried again. A part file without its control file is not ours and stays.
    static void discardKept(const QString &target);

    // A name is taken when anything has it, a dangling link included, or its part file.
    static bool isTaken(const QString &name);

private:
};

#endif
