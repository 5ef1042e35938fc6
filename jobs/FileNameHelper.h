#pragma once

#include <QString>

// Names of output files. The tags a file name gives are read by ArtistTitle.
class FileNameHelper {
public:
    // Gives the path an extension (".mp4" appended, "mp4" turned into "m4a" unless
    // keepMp4, "txt" kept) and then counts a "(n)" before the extension by the rule of
    // NextName up until no file, link or in-flight download ("NAME.part") of that name
    // exists. The file name is shortened at a character boundary so that it fits
    // SafeName::maxNameBytes with its extension, counter and part suffix. Only the last path
    // component is looked at, so dots and parentheses of folder names never move the file
    // elsewhere.
    void makeOutputName(QString &path, bool keepMp4) const;

    // The stream file of a video in folder (empty or ending in a separator): the title
    // made safe by SafeName::cleaned followed by ".mp4", or the video's id when nothing
    // of the title is left; made unique as above.
    QString streamFile(const QString &folder, const QString &title, const QString &videoId) const;
};
