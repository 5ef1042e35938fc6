#pragma once

#include <QByteArray>
#include <QString>

// What a saved stream holds, told from its first bytes: a stream counts as a video only
// when it starts like one. Services answer a video they no longer offer with a web page.
class StreamCheck {
public:
    enum class Kind { Mp4, Flv, Text, Other };

    static Kind ofFile(const QString &path);
    static Kind ofHead(const QByteArray &head);
    static bool isVideo(Kind kind) { return kind == Kind::Mp4 || kind == Kind::Flv; }
};
