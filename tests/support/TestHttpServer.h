#ifndef CLIPWREN_TESTHTTPSERVER_H
#define CLIPWREN_TESTHTTPSERVER_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <utility>

// A request as the server received it (the body of a request is not read).
struct TestHttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray path;   // target without the query
    QList<std::pair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
};

// What a route answers. The defaults give "200 OK" with a Content-Length.
struct TestHttpResponse {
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
};

// An HTTP/1.1 server on 127.0.0.1 (a free port) running in the calling thread's event loop.
// Routes are matched on the exact path, without the query; unknown paths answer 404.
//
// Routes present from construction (bodies are standardBody() unless said otherwise):
//   /ok          200 with Content-Length
//   /nolength    200 without length, ended by closing the connection
//   /chunked     200 chunked
//   /<code>-abs, /<code>-rel for 301, 302, 303, 307: redirect to /ok with an absolute or a
//                relative ("ok") Location
//   /chain/one   302 "x/two" -> 301 absolute /chain/x/three -> 307 "four" -> 303 "../../ok";
//                every relative hop resolves only against the URL that produced it
//   /hops?n=N    N redirects (302 "/hops?n=N-1") before the body of /ok
//   /loop        302 to itself forever
//   /nolocation  301 without a Location header
//   /to-file, /to-ftp, /to-data   302 to a file:, ftp: or data: URL
//   /404, /500   those statuses with a short body
//   /cut         Content-Length of standardBody() but the connection closes after 1000 bytes
//   /drip        standardBody() in pieces of 4000 bytes every 20 ms
//   /stall       Content-Length of standardBody(), 1000 bytes, then silence
class TestHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<TestHttpResponse(const TestHttpRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);

    bool isListening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    // http://127.0.0.1:<port> followed by pathAndQuery (which starts with "/").
    QUrl url(const QString &pathAndQuery) const;

    void route(const QByteArray &path, const TestHttpResponse &response);
    void route(const QByteArray &path, Handler handler);
    void redirect(const QByteArray &path, int status, const QByteArray &location);
    // Streams filePath from disk on every request, with a Content-Length.
    void serveFile(const QByteArray &path, const QString &filePath,
                   const QByteArray &contentType = "application/octet-stream");

    // Every request received so far, oldest first.
    const QList<TestHttpRequest> &requests() const { return log; }
    int hits(const QByteArray &path) const;

    // 300 000 bytes of a fixed pattern, so that a body spans many reads.
    static QByteArray standardBody();

    // Used by the connections.
    TestHttpResponse respond(const TestHttpRequest &request);

private:
    void addStandardRoutes();

    QTcpServer server;
    QHash<QByteArray, Handler> routes;
    QList<TestHttpRequest> log;
};

#endif
