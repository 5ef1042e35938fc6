#ifndef CLIPWREN_SERVERTEXT_H
#define CLIPWREN_SERVERTEXT_H

#include <QByteArray>
#include <QString>

// Text a server sent (a reason phrase), made fit to show: decoded as UTF-8 where it is valid
// and as Latin-1 otherwise, without control characters and without the bidi controls that
// would turn the text around it, and never longer than a line.
class ServerText {
public:
    static constexpr int longest = 100;

    static QString shown(const QByteArray &raw);
};

#endif
