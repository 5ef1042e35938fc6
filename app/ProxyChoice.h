#pragma once

#include "Preferences.h"

#include <QNetworkProxyFactory>

// The proxy the user chose, for every request of the program: the system's, none, or an
// address. The program's own machine is always reached directly.
class ProxyChoice : public QNetworkProxyFactory {
public:
    ProxyChoice(Preferences::Proxy kind, const QString &address);

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

    // "socks5://host:port" gives a SOCKS proxy, any other address an HTTP one; a user and
    // password in it sign in to the proxy.
    static QNetworkProxy proxyOf(const QString &address);
    // Makes choice the one for every request of the program.
    static void apply(const Preferences &preferences);

private:
    Preferences::Proxy kind;
    QNetworkProxy address;
};
