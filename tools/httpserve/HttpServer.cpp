/*
 * Maps exact request paths to handlers that build an HttpResponse. Each accepted socket gets an
 * HttpConnection, which parses requests and calls respond() for each one. Fixed responses,
 * redirects and files are wrapped as handlers that return a stored response. HttpRequest's helpers
 * read headers and query parameters from what the connection parsed.
 */
#include "HttpServer.h"

#include "HttpConnection.h"

QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        // The first header of that name wins. An absent header and an empty one both give an empty
        // array.
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QByteArray HttpRequest::query(const QByteArray &name) const {
    const qsizetype start = target.indexOf('?');
    if (start < 0)
        return QByteArray();
    // Keys are compared as sent, without decoding. With "?a=1&a=2", "a" gives "1"; a bare "?flag"
    // gives empty, the same as an absent key.
    for (const QByteArray &pair : target.mid(start + 1).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        if (key == name)
            return equals < 0 ? QByteArray()
                              : QByteArray::fromPercentEncoding(pair.mid(equals + 1));
    }
    return QByteArray();
}

HttpServer::HttpServer(QObject *parent) : QObject(parent) {
    connect(&server, &QTcpServer::newConnection, this, [this] {
        // Every pending socket is taken in one signal. Each connection is a child of its socket,
        // so nothing is kept here.
        while (QTcpSocket *socket = server.nextPendingConnection())
            new HttpConnection(socket, this);
    });
}

bool HttpServer::listen(const QHostAddress &address, quint16 port) {
    return server.listen(address, port);
}

QUrl HttpServer::url(const QString &pathAndQuery) const {
    QHostAddress address = server.serverAddress();
    // A server listening on a wildcard address is reached through localhost in the URL it gives
    // out.
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4)
        address = QHostAddress::LocalHost;
    return QUrl("http://" + address.toString() + ':' + QString::number(port()) + pathAndQuery);
}

void HttpServer::route(const QByteArray &path, const HttpResponse &response) {
    // The response is copied into the handler, so later changes to the caller's object have no
    // effect. QHash::insert replaces an earlier route for the same path.
    routes.insert(path, [response](const HttpRequest &) { return response; });
}

void HttpServer::route(const QByteArray &path, Handler handler) {
    routes.insert(path, std::move(handler));
}

void HttpServer::redirect(const QByteArray &path, int status, const QByteArray &location) {
    HttpResponse response;
    response.status = status;
    response.headers = {{"Location", location}};
    // The default framing sends this body with a Content-Length.
    response.body = "moved";
    route(path, response);
}

void HttpServer::serveFile(const QByteArray &path, const QString &filePath,
                           const QByteArray &contentType) {
    HttpResponse response;
    response.file = filePath;
    response.headers = {{"Content-Type", contentType}};
    route(path, response);
}

HttpResponse HttpServer::respond(const HttpRequest &request) {
    // The lookup uses the path without the query. respond is virtual, so a subclass can answer
    // differently.
    const auto found = routes.constFind(request.path);
    if (found != routes.constEnd())
        return found.value()(request);
    HttpResponse missing;
    missing.status = 404;
    missing.body = "no such route";
    return missing;
}
