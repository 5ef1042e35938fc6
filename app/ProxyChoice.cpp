/*
 * Chooses the network proxy for each request the program makes, from the user's Preferences.
 * apply() installs a ProxyChoice as the application's factory. queryProxy() then answers each
 * request from the stored kind and from the proxy parsed once from the address.
 */
#include "ProxyChoice.h"

#include <QHostAddress>
#include <QUrl>

ProxyChoice::ProxyChoice(Preferences::Proxy kind, const QString &address)
    : kind(kind), address(proxyOf(address)) {}

QList<QNetworkProxy> ProxyChoice::queryProxy(const QNetworkProxyQuery &query) {
    const QString host = query.peerHostName();
    if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
        return {QNetworkProxy::NoProxy};
    switch (kind) {
    case Preferences::Proxy::None:
        return {QNetworkProxy::NoProxy};
    case Preferences::Proxy::Address:
        return {address};
    case Preferences::Proxy::System:
        break;
    }
    return systemProxyForQuery(query);
}

QNetworkProxy ProxyChoice::proxyOf(const QString &address) {
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid() || url.host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const bool socks = url.scheme().startsWith(QLatin1String("socks"));
    return QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, url.host(),
                         quint16(url.port(socks ? 1080 : 8080)), url.userName(), url.password());
}

void ProxyChoice::apply(const Preferences &preferences) {
    // Takes ownership, and deletes the one before.
    QNetworkProxyFactory::setApplicationProxyFactory(
        new ProxyChoice(preferences.proxy, preferences.proxyAddress));
}
