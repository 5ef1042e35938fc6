#pragma once

#include <QString>

// Recognises a video link and builds the information request for it.
class VideoLink {
public:
    // Whether the link names the service at all, by its host names anywhere in the text.
    static bool namesService(const QString &link);

    // The video's identifier: from the path of a short link (youtu.be/ID) and of the
    // /shorts/ID, /embed/ID and /live/ID forms, else what follows the first "v=" up to
    // "&". Empty when the link names no video.
    static QString videoId(const QString &link);

    // The request address, or an empty string when the link names no video.
    // CLIPWREN_INFO_ENDPOINT (e.g. "http://127.0.0.1:8765"), when set, replaces the
    // scheme, host and port of the request so that a local stand-in can serve it.
    static QString infoUrl(const QString &link);
};
