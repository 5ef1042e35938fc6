/*
 * Helpers for showing plain text in widgets. forRichTextSlot escapes any text Qt might treat as
 * rich text and keeps its spaces and breaks with pre-wrap. wrapped breaks each newline-separated
 * paragraph into lines no wider than width in the given font.
 */
#include "PlainText.h"

#include <QTextDocument>
#include <QTextLayout>

QString PlainText::forRichTextSlot(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QStringList PlainText::wrapped(const QString &text, const QFont &font, int width) {
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Words that are too long are still split, so no line exceeds the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimming drops the spaces left at each wrap point.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    return lines;
}
