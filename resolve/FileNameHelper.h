#pragma once

#include <QString>

// Names of output files and the tags read from a file name.
class FileNameHelper {
public:
    // The longest file name, in bytes of UTF-8, that common file systems take.
    static constexpr qsizetype maxNameBytes = 255;
    // A download is written under its name followed by this until it is complete.
    static constexpr const char *partSuffix = ".part";

    // Gives the path an extension (".mp4" appended, "mp4" turned into "m4a" unless
    // keepMp4, "txt" kept) and then counts a "(n)" before the extension up until no
    // file, link or in-flight download ("NAME.part") of that name exists. The file
    // name is shortened at a character boundary so that it fits maxNameBytes with its
    // extension, counter and part suffix. Only the last path component is looked at, so
    // dots and parentheses of folder names never move the file elsewhere.
    void makeOutputName(QString &path, bool keepMp4) const;

    // The stream file of a video in folder (empty or ending in a separator): the
    // cleaned title followed by ".mp4", or the video's id when the title has no name
    // in it (empty or only dots); made unique as above.
    QString streamFile(const QString &folder, const QString &title, const QString &videoId) const;

    // Reads "Artist - Title.ext" (a three-letter extension): split at the first " - "
    // or en dash, else at the one and only "-". A trailing "(n)" that makes a name
    // unique is dropped. The outputs are left alone when the name has another form.
    // Tells which separator split the name.
    enum class NameSplit { None, Spaced, SingleHyphen };
    NameSplit splitArtistTitle(QString name, QString &artist, QString &title) const;
};
