#pragma once

#include <QString>

// A short notice on the desktop, through the freedesktop notification service where a
// session bus has one; nothing where there is none.
class DesktopNotice {
public:
    static void show(const QString &summary, const QString &body);
};
