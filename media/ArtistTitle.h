#pragma once

#include <optional>
#include <string>

// The artist and title a file name "Artist - Title.ext" gives the music file's tags.
struct ArtistTitle {
    std::string artist;
    std::string title;
    // Split at a spaced hyphen or an en dash, not at a lone "-" ("ap-tags"), which names a
    // file only when the file has no tags of its own.
    bool spaced = true;

    // name is a UTF-8 file name or path whose extension has three characters. It is split
    // at the first " - " or en dash, else at its one and only "-", which may not come
    // first; a trailing "(n)" that makes a name unique belongs to no tag. Nothing for
    // names of another form.
    static std::optional<ArtistTitle> fromFileName(const std::string &name);
};
