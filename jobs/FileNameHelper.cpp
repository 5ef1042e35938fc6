/*
 * Builds unique output paths. makeOutputName first settles the extension of the last path
 * component, then shortens the stem to a byte limit, and then probes the file system through
 * taken, adding a growing "(n)" counter until no file or partial download uses the name.
 * streamFile cleans the title, falls back to the video id when nothing is left, and passes the
 * result through makeOutputName with keepMp4 set.
 */
#include "FileNameHelper.h"

#include "MediaPath.h"
#include "NextName.h"
#include "SafeName.h"

#include <QFileInfo>

#include <cstring>

namespace {

// A file, a directory, a link (dangling ones too) or a download still being written.
bool taken(const QString &path) {
    // Both the name and the name with the part suffix are checked, so a download still being
    // written under that name also blocks it.
    for (const QString &candidate : {path, path + QLatin1String(SafeName::partSuffix)}) {
        const QFileInfo info(candidate);
        // exists() follows a link, so it is false for a dangling one; isSymLink catches that case.
        if (info.exists() || info.isSymLink())
            return true;
    }
    return false;
}

} // namespace

void FileNameHelper::makeOutputName(QString &path, bool keepMp4) const {
    const qsizetype nameStart = MediaPath::fileNameStart(path);

    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before nameStart belongs to a folder, and no dot at all gives -1. Both mean the file
    // name has no extension: in "dir.v/song" the dot is at 3 and the name starts at 6, so ".mp4"
    // is appended.
    if (dot < nameStart) {
        path += QLatin1String(".mp4");
    } else {
        const QString extension = path.mid(dot + 1);
        // "song.mp4" becomes "song.m4a" unless keepMp4 is set. Any extension without "mp4" or
        // "txt" gets ".mp4" after it, so "clip.webm" becomes "clip.webm.mp4".
        if (extension.contains(QLatin1String("mp4"))) {
            if (!keepMp4)
                path.replace(dot + 1, 3, QLatin1String("m4a"));
        } else if (!extension.contains(QLatin1String("txt"))) {
            path += QLatin1String(".mp4");
        }
    }

    // folder + stem + extension, the extension from the last "." of the name; the stem
    // is shortened so that the name fits with its part suffix, its counter kept whole.
    const QString folder = path.left(nameStart);
    // Searched again because the path may have just gained ".mp4". The name now always has a dot.
    const qsizetype extensionStart = path.lastIndexOf(QLatin1Char('.'));
    const std::string extension = path.mid(extensionStart).toStdString();
    const std::string stem = path.mid(nameStart, extensionStart - nameStart).toStdString();
    const size_t room =
        SafeName::maxNameBytes - std::strlen(SafeName::partSuffix) - extension.size();
    const auto named = [&](const std::string &fittedStem) {
        return folder + QString::fromStdString(fittedStem + extension);
    };

    path = named(SafeName::fitted(stem, room));
    // Counting continues from the digits NextName::split finds in the stem.
    NextName::Counted counted = NextName::split(stem);
    while (taken(path)) {
        counted.digits = NextName::increment(counted.digits);
        const std::string counter = "(" + counted.digits + ")";
        // The base is refitted into room minus the counter's bytes, and the counter is added after
        // fitting, so it is never cut.
        path = named(SafeName::fitted(counted.base, room - counter.size()) + counter);
    }
}

QString FileNameHelper::streamFile(const QString &folder, const QString &title,
                                   const QString &videoId) const {
    std::string name = SafeName::cleaned(title.toStdString());
    if (name.empty())
        name = SafeName::cleaned(videoId.toStdString());
    QString path = folder + QString::fromStdString(name) + QLatin1String(".mp4");
    // keepMp4 keeps the ".mp4" just appended; otherwise it would turn into ".m4a".
    makeOutputName(path, true);
    return path;
}
