/*
 * Makes server text fit to show: UTF-8 when it decodes without error, else Latin-1, with control
 * and bidi characters dropped, then cut to longest characters and trimmed.
 */
#include "ServerText.h"

#include <QStringDecoder>

namespace {

bool isHidden(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c;
}

} // namespace

QString ServerText::shown(const QByteArray &raw) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);
    text.removeIf([](QChar c) { return isHidden(c.unicode()); });
    return text.left(longest).trimmed();
}
