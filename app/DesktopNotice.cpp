#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

void DesktopNotice::show(const QString &summary, const QString &body) {
    // Without a session bus address Qt would try to launch a bus of its own.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application, replaced id, icon, summary, body, actions, hints, timeout (default). The
    // body is read as markup by most desktops; a file's name is text.
    notify << QStringLiteral("Clipwren") << 0u << QStringLiteral("org.example.clipwren") << summary
           << body.toHtmlEscaped() << QStringList() << QVariantMap() << -1;
    // Not waited for: a desktop without the service never holds the window up.
    bus.asyncCall(notify);
}
