#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Text from outside (titles, the extractor's words, file names) shown as it is: never read as
// markup, and broken into lines that fit, within long words too.
class PlainText {
public:
    // For a tooltip or a message box, which take text that looks like markup as markup.
    static QString forRichTextSlot(const QString &text);
    // text broken into lines no wider than width in font.
    static QStringList wrapped(const QString &text, const QFont &font, int width);
};
