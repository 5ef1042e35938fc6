#ifndef CLIPWREN_COVERPICTURE_H
#define CLIPWREN_COVERPICTURE_H

#include "MusicTags.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <cstdint>
#include <vector>

// The cover a music file gets from a video's thumbnails. The file takes JPEG and PNG as they
// are; a WebP thumbnail (what the service offers first) is turned into JPEG through Qt's
// image plugins, when the WebP one is installed.
class CoverPicture {
public:
    // Real covers are well under this; anything larger is no cover.
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    enum class Outcome {
        Usable,
        NotAPicture,   // neither JPEG, PNG nor WebP
        NoWebpSupport, // WebP, and Qt's WebP image plugin is not installed
        Unreadable,    // WebP that cannot be decoded or written again as JPEG
    };

    Outcome outcome = Outcome::NotAPicture;
    std::vector<uint8_t> data;
    MusicTags::CoverKind kind = MusicTags::CoverKind::None;

    // The best of thumbnails (best first) that can become a cover, by the name's extension;
    // the best one when none can tell.
    static QUrl choose(const QList<QUrl> &thumbnails);
    static CoverPicture fromBytes(const QByteArray &bytes);

private:
    static bool readsWebp();
};

#endif
