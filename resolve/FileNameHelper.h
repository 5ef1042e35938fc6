#pragma once

#include <QString>

// Names of output files and the tags read from a file name.
class FileNameHelper {
public:
    // Gives the path an extension (".mp4" appended, "mp4" turned into "m4a" unless
    // keepMp4, "txt" kept) and then counts it up with "(n)" until no file of that
    // name exists. Only the last path component is looked at, so dots and
    // parentheses of folder names never move the file elsewhere.
    void makeOutputName(QString &path, bool keepMp4) const;

    // Reads "Artist - Title.ext" (a three-letter extension): split at the first " - "
    // or en dash, else at the one and only "-". A trailing "(n)" that makes a name
    // unique is dropped. The outputs are left alone when the name has another form.
    void splitArtistTitle(QString name, QString &artist, QString &title) const;
};
