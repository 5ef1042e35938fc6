/*
 * Builds output file names that fit the byte limit on names and do not collide with existing
 * files, and splits a file name into artist and title. makeOutputName fixes the extension and
 * strips an existing "(n)". It then tries counters from that number upward, trimming the stem by
 * UTF-8 bytes until name, counter, extension and ".part" fit maxNameBytes, and asks taken() about
 * each candidate. streamFile builds a name from a title and hands it to makeOutputName. Both it
 * and splitArtistTitle rely on MediaPath::fileNameStart so that only the last path component is
 * read.
 */
#include "FileNameHelper.h"

#include "MediaPath.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A file, a directory, a link (dangling ones too) or a download still being written.
bool taken(const QString &path) {
    // Both the name and its ".part" twin must be free. isSymLink catches a dangling link, which
    // exists() reports as missing because it follows links.
    for (const QString &candidate : {path, path + QLatin1String(FileNameHelper::partSuffix)}) {
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink())
            return true;
    }
    return false;
}

// Counts the UTF-8 bytes of UTF-16 text. "é" is 2 bytes, "€" is 3, and a surrogate pair is 4. A
// lone surrogate is counted as 3.
qsizetype utf8Length(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

// The longest start of stem that takes at most `bytes` bytes of UTF-8, cut between
// characters, without trailing spaces.
QString fitted(const QString &stem, qsizetype bytes) {
    if (utf8Length(stem) <= bytes)
        return stem;
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < stem.size()) {
        // A surrogate pair is taken as one step, so it is never split. For stem "ab€" and 4 bytes,
        // the result is "ab": the "€" would bring the total to 5.
        const qsizetype width = stem.at(end).isHighSurrogate() && end + 1 < stem.size() ? 2 : 1;
        const qsizetype size = utf8Length(QStringView(stem).mid(end, width));
        if (used + size > bytes)
            break;
        used += size;
        end += width;
    }
    QString cut = stem.left(end);
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    return cut;
}

// An empty name also counts, so an empty title falls back to the video id.
bool onlyDots(const QString &name) {
    for (const QChar c : name) {
        if (c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

void FileNameHelper::makeOutputName(QString &path, bool keepMp4) const {
    const qsizetype nameStart = MediaPath::fileNameStart(path);

    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot inside the folder part lies before nameStart and counts as no extension: "a.b/clip"
    // becomes "a.b/clip.mp4".
    if (dot < nameStart) {
        path += QLatin1String(".mp4");
    } else {
        const QString extension = path.mid(dot + 1);
        // "song.mp4" becomes "song.m4a" unless keepMp4. "x.webm" becomes "x.webm.mp4", and
        // "notes.txt" stays as it is.
        if (extension.contains(QLatin1String("mp4"))) {
            if (!keepMp4)
                path.replace(dot + 1, 3, QLatin1String("m4a"));
        } else if (!extension.contains(QLatin1String("txt"))) {
            path += QLatin1String(".mp4");
        }
    }

    // folder + stem + "(n)" + extension, the extension from the last "." of the name.
    const QString folder = path.left(nameStart);
    // Found again after the step above may have appended ".mp4".
    const qsizetype extensionStart = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = path.mid(extensionStart);
    QString stem = path.mid(nameStart, extensionStart - nameStart);
    qlonglong count = 0;
    static const QRegularExpression counter(QStringLiteral("\\((\\d+)\\)$"));
    // A trailing "(n)" with n > 0 is taken off and counting resumes from n: "song(2).mp4" is tried
    // as "song(2).mp4" first, then "song(3).mp4". A "(0)", or digits too large for a number, stay
    // in the stem.
    if (const QRegularExpressionMatch match = counter.match(stem); match.hasMatch()) {
        bool ok = false;
        count = match.captured(1).toLongLong(&ok);
        if (ok && count > 0)
            stem.chop(match.capturedLength());
        else
            count = 0;
    }

    for (;;) {
        const QString suffix =
            (count > 0 ? QLatin1Char('(') + QString::number(count) + QLatin1Char(')') : QString()) +
            extension;
        // Room for the stem is what remains of the limit after ".part" and the suffix. With
        // "(1).mp4": 255 - 5 - 7 = 243 bytes.
        const qsizetype room = maxNameBytes - qsizetype(qstrlen(partSuffix)) - utf8Length(suffix);
        path = folder + fitted(stem, room) + suffix;
        if (!taken(path))
            return;
        ++count;
    }
}

QString FileNameHelper::streamFile(const QString &folder, const QString &title,
                                   const QString &videoId) const {
    // keepMp4 is true, so the appended ".mp4" is kept rather than turned into ".m4a".
    QString path = folder + (onlyDots(title) ? videoId : title) + QLatin1String(".mp4");
    makeOutputName(path, true);
    return path;
}

FileNameHelper::NameSplit FileNameHelper::splitArtistTitle(QString name, QString &artist,
                                                           QString &title) const {
    name = name.mid(MediaPath::fileNameStart(name));

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Requires exactly three characters after the last dot: "a - b.mp3" passes, while "a - b.flac"
    // returns None.
    if (dot < 0 || dot + 4 != name.size())
        return NameSplit::None;
    QString stem = name.left(dot);
    // The "(n)" that makes a file name unique belongs to no tag.
    static const QRegularExpression counter(QStringLiteral("(?<=\\S)\\(\\d+\\)$"));
    stem.remove(counter);

    // "Artist - Title": the first spaced hyphen or en dash; names themselves may hold
    // hyphens ("Jay-Z - Empire State") and titles more separators ("A - B - Live").
    const QRegularExpressionMatch separator =
        QRegularExpression(QStringLiteral(" - | ?\u2013 ?")).match(stem);
    if (separator.hasMatch()) {
        // A separator at the very start would leave an empty artist.
        if (separator.capturedStart() == 0)
            return NameSplit::None;
        artist = stem.left(separator.capturedStart());
        title = stem.mid(separator.capturedEnd());
        return NameSplit::Spaced;
    }

    // Otherwise a single dash, with at most one space on each side.
    const qsizetype dash = stem.indexOf(QLatin1Char('-'));
    // Rejects a leading dash, no dash at all, and more than one dash. "Artist -Title.mp3" gives
    // "Artist" and "Title".
    if (dash <= 0 || dash != stem.lastIndexOf(QLatin1Char('-')))
        return NameSplit::None;
    const qsizetype artistEnd = stem.at(dash - 1) == QLatin1Char(' ') ? dash - 1 : dash;
    const qsizetype titleStart =
        qMin(stem.size(), stem.mid(dash + 1).startsWith(QLatin1Char(' ')) ? dash + 2 : dash + 1);
    artist = stem.left(artistEnd);
    title = stem.mid(titleStart);
    return NameSplit::SingleHyphen;
}
