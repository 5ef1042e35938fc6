#pragma once

#include <QString>

// Recognises a video link and builds the information request for it.
class VideoLink {
public:
    // The request address, or an empty string when the link names no video.
    // CLIPWREN_INFO_ENDPOINT (e.g. "http://127.0.0.1:8765"), when set, replaces the
    // scheme, host and port of the request so that a local stand-in can serve it.
    static QString infoUrl(const QString &link);
};
