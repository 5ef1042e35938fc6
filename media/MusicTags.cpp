/*
 * Merges the caller's, the source's and the name-derived tags into the set a music file gets, and
 * tells a cover's format from its first bytes.
 */
#include "MusicTags.h"

#include <cstring>

MusicTags MusicTags::choose(const MusicTags &given, const MusicTags &source,
                            const MusicTags &fromName) {
    const auto named = [](const MusicTags &tags) {
        return !tags.title.empty() || !tags.artist.empty();
    };
    const MusicTags &names = named(given) ? given : named(source) ? source : fromName;
    MusicTags chosen;
    chosen.title = names.title;
    chosen.artist = names.artist;
    chosen.album = given.album.empty() ? source.album : given.album;
    chosen.year = given.year.empty() ? source.year : given.year;
    // Cover bytes and their kind come from one set, so the kind always matches the picture it
    // describes; fromName never supplies album, year or cover.
    const MusicTags &picture = given.cover.empty() ? source : given;
    chosen.cover = picture.cover;
    chosen.coverKind = picture.coverKind;
    return chosen;
}

MusicTags::CoverKind MusicTags::coverKindOf(const std::vector<uint8_t> &picture) {
    if (picture.size() >= 3 && std::memcmp(picture.data(), "\xFF\xD8\xFF", 3) == 0)
        return CoverKind::Jpeg;
    if (picture.size() >= 8 && std::memcmp(picture.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
        return CoverKind::Png;
    return CoverKind::None;
}
