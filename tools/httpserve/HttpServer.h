#ifndef CLIPWREN_HTTPSERVER_H
#define CLIPWREN_HTTPSERVER_H

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <utility>

// A request as the server received it (the body of a request is not read).
struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray path;   // target without the query
    QList<std::pair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    // The value of a query parameter, percent-decoded; empty when absent.
    QByteArray query(const QByteArray &name) const;
};

// What a route answers. The defaults give "200 OK" with a Content-Length.
struct HttpResponse {
    enum class Framing {
        Length,  // Content-Length, connection kept alive
        Close,   // no length: the body ends when the server closes the connection
        Chunked, // Transfer-Encoding: chunked, connection kept alive
    };
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers; // sent as given, after the status line
    QByteArray body;
    QString file; // when set, the body is streamed from this file instead
    Framing framing = Framing::Length;
    qint64 closeAfter = -1;  // >= 0: close the connection after this many body bytes
    qint64 stallAfter = -1;  // >= 0: after this many body bytes send nothing more, stay open
    int dripBytes = 0;       // > 0: send the body in pieces of this size ...
    int dripIntervalMs = 50; // ... one piece per interval
    // When set, sent exactly as given in place of the status line, headers and body (for
    // answers no well-behaved server gives); the connection is then ended.
    QByteArray raw;
    // Where the server ends the connection itself, it resets it instead of closing it.
    bool reset = false;
};

// A small HTTP/1.1 server running in the calling thread's event loop. Routes are matched on
// the exact path, without the query; unknown paths answer 404.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpServer(QObject *parent = nullptr);

    // Port 0 takes a free port.
    bool listen(const QHostAddress &address, quint16 port = 0);
    bool isListening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    QString errorString() const { return server.errorString(); }
    // http://<address>:<port> followed by pathAndQuery (which starts with "/").
    QUrl url(const QString &pathAndQuery) const;

    void route(const QByteArray &path, const HttpResponse &response);
    void route(const QByteArray &path, Handler handler);
    void redirect(const QByteArray &path, int status, const QByteArray &location);
    // Streams filePath from disk on every request, with a Content-Length.
    void serveFile(const QByteArray &path, const QString &filePath,
                   const QByteArray &contentType = "application/octet-stream");

    // Used by the connections.
    virtual HttpResponse respond(const HttpRequest &request);

private:
    QTcpServer server;
    QHash<QByteArray, Handler> routes;
};

#endif
