#pragma once

#include <QList>
#include <QString>

// Reads the stream links and the title out of a saved information page.
class InfoPageParser {
public:
    // links gets two elements: the preferred video stream and the stream for
    // music, either possibly empty. title keeps the caller's value when the page
    // cannot be read.
    void parsePage(const QString &fileName, QList<QString> &links, QString &title) const;

    // The text after the first start marker, up to the first end marker after it;
    // empty when the start marker does not occur.
    QString extractBetween(const QString &source, const QString &start, const QString &end) const;

    // Removes exactly one level of the escapes of the table.
    QString percentDecode(const QString &text) const;
    QString percentEncode(const QString &text) const;

    // Makes a title usable as a file name: drops forbidden characters, "&...;"
    // spans and bracketed parts.
    void cleanTitle(QString &title) const;
};
