#include "FileNameHelper.h"

#include <QFile>
#include <QRegularExpression>

namespace {

qsizetype fileNameStart(const QString &path) {
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

} // namespace

void FileNameHelper::makeOutputName(QString &path, bool keepMp4) const {
    const qsizetype nameStart = fileNameStart(path);

    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart) {
        path += QLatin1String(".mp4");
    } else {
        const QString extension = path.mid(dot + 1);
        if (extension.contains(QLatin1String("mp4"))) {
            if (!keepMp4)
                path.replace(dot + 1, 3, QLatin1String("m4a"));
        } else if (!extension.contains(QLatin1String("txt"))) {
            path += QLatin1String(".mp4");
        }
    }

    while (QFile::exists(path)) {
        const qsizetype open = path.indexOf(QLatin1Char('('), nameStart);
        if (open >= 0) {
            const qsizetype close = path.indexOf(QLatin1Char(')'), open);
            if (close != open + 1) {
                const qsizetype numberEnd = close < 0 ? path.size() : close;
                bool ok = false;
                // Widened so that a count at the int limit cannot overflow; the next
                // pass then finds no number and inserts "(1)".
                const qlonglong n = path.mid(open + 1, numberEnd - open - 1).toInt(&ok);
                if (ok) {
                    path.replace(open + 1, numberEnd - open - 1, QString::number(n + 1));
                    continue;
                }
            }
        }
        path.insert(path.lastIndexOf(QLatin1Char('.')), QLatin1String("(1)"));
    }
}

void FileNameHelper::splitArtistTitle(QString name, QString &artist, QString &title) const {
    name = name.mid(fileNameStart(name));

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 4 != name.size())
        return;
    QString stem = name.left(dot);
    // The "(n)" that makes a file name unique belongs to no tag.
    static const QRegularExpression counter(QStringLiteral("(?<=\\S)\\(\\d+\\)$"));
    stem.remove(counter);

    // "Artist - Title": the first spaced hyphen or en dash; names themselves may hold
    // hyphens ("Jay-Z - Empire State") and titles more separators ("A - B - Live").
    const QRegularExpressionMatch separator =
        QRegularExpression(QStringLiteral(" - | ?\u2013 ?")).match(stem);
    if (separator.hasMatch()) {
        if (separator.capturedStart() > 0) {
            artist = stem.left(separator.capturedStart());
            title = stem.mid(separator.capturedEnd());
        }
        return;
    }

    // Otherwise a single dash, with at most one space on each side.
    const qsizetype dash = stem.indexOf(QLatin1Char('-'));
    if (dash <= 0 || dash != stem.lastIndexOf(QLatin1Char('-')))
        return;
    const qsizetype artistEnd = stem.at(dash - 1) == QLatin1Char(' ') ? dash - 1 : dash;
    const qsizetype titleStart =
        qMin(stem.size(), stem.mid(dash + 1).startsWith(QLatin1Char(' ')) ? dash + 2 : dash + 1);
    artist = stem.left(artistEnd);
    title = stem.mid(titleStart);
}
