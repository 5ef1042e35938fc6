#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The items a music file carries. Empty fields are not written.
struct MusicTags {
    enum class CoverKind { None, Jpeg, Png };

    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::vector<uint8_t> cover;
    CoverKind coverKind = CoverKind::None;

    // Title and artist alone.
    static MusicTags titled(std::string title, std::string artist) {
        MusicTags tags;
        tags.title = std::move(title);
        tags.artist = std::move(artist);
        return tags;
    }
    // given's items where it has them, else the source's own, else those from the file's
    // name. Title and artist go together: a source with either keeps both of its own.
    static MusicTags choose(const MusicTags &given, const MusicTags &source,
                            const MusicTags &fromName);
    // The kind of a picture told by its first bytes.
    static CoverKind coverKindOf(const std::vector<uint8_t> &picture);
};
