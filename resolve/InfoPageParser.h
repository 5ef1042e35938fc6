#pragma once

#include <QList>
#include <QString>

// What a saved information page says about its video.
struct InfoPage {
    enum class Outcome { Read, Unreadable, TooLarge };

    Outcome outcome = Outcome::Unreadable;
    // Cleaned for use as a file name; may be empty.
    QString title;
    // The preferred video stream and the stream for music; either may be empty.
    QString videoLink;
    QString musicLink;
    // Why the service refuses the video ("This video is unavailable."), when it says so.
    QString refusal;
};

// Reads the stream links and the title out of a saved information page.
class InfoPageParser {
public:
    // Real pages are well under 1 MB; anything larger is not read at all.
    static constexpr qint64 maxPageBytes = 8 * 1024 * 1024;

    InfoPage read(const QString &fileName) const;

    // links gets two elements: the preferred video stream and the stream for
    // music, either possibly empty. title keeps the caller's value when the page
    // cannot be read or is too large.
    void parsePage(const QString &fileName, QList<QString> &links, QString &title) const;

    // The text after the first start marker, up to the first end marker after it;
    // empty when the start marker does not occur.
    QString extractBetween(const QString &source, const QString &start, const QString &end) const;

    // Removes exactly one level of the escapes of the table, in one pass.
    QString percentDecode(const QString &text) const;
    // As percentDecode, and percent sequences that spell a UTF-8 character become that
    // character; sequences that do not stay as they are.
    QString percentDecodeTitle(const QString &text) const;
    QString percentEncode(const QString &text) const;

    // Makes a title usable as a file name: drops forbidden and control characters,
    // "&...;" spans and bracketed parts, collapses runs of spaces and trims the ends.
    void cleanTitle(QString &title) const;
};
