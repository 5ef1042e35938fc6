/*
 * Turns thumbnail bytes into cover data. JPEG and PNG pass through unchanged, their kind judged by
 * MusicTags from the bytes. WebP is decoded with Qt and written again as JPEG at quality 90.
 * choose picks which thumbnail to fetch by the extension of its URL path.
 */
#include "CoverPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// A WebP file is a RIFF container whose form type, at bytes 8 to 11, reads WEBP.
bool isWebp(const QByteArray &bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}

std::vector<uint8_t> toVector(const QByteArray &bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

bool CoverPicture::readsWebp() {
    return QImageReader::supportedImageFormats().contains("webp");
}

QUrl CoverPicture::choose(const QList<QUrl> &thumbnails) {
    QStringList usable = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png")};
    if (readsWebp())
        usable.append(QStringLiteral(".webp"));
    // The outer loop keeps the given order, so the first usable thumbnail wins. For example,
    // [a.webp, b.jpg] without the WebP plugin gives b.jpg.
    for (const QUrl &thumbnail : thumbnails) {
        const QString path = thumbnail.path().toLower();
        for (const QString &extension : usable)
            if (path.endsWith(extension))
                return thumbnail;
    }
    // An empty list gives an empty QUrl.
    return thumbnails.value(0);
}

CoverPicture CoverPicture::fromBytes(const QByteArray &bytes) {
    CoverPicture picture;
    if (!isWebp(bytes)) {
        picture.data = toVector(bytes);
        picture.kind = MusicTags::coverKindOf(picture.data);
        picture.outcome =
            picture.kind == MusicTags::CoverKind::None ? Outcome::NotAPicture : Outcome::Usable;
        return picture;
    }
    if (!readsWebp()) {
        picture.outcome = Outcome::NoWebpSupport;
        return picture;
    }
    const QImage image = QImage::fromData(bytes, "WEBP");
    QByteArray jpeg;
    QBuffer out(&jpeg);
    // A cover carries no transparency: JPEG has none.
    if (image.isNull() || !out.open(QIODevice::WriteOnly) ||
        !image.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", 90)) {
        picture.outcome = Outcome::Unreadable;
        return picture;
    }
    picture.data = toVector(jpeg);
    picture.kind = MusicTags::CoverKind::Jpeg;
    picture.outcome = Outcome::Usable;
    return picture;
}
