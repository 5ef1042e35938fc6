#ifndef CLIPWREN_TESTHTTPSERVER_H
#define CLIPWREN_TESTHTTPSERVER_H

#include "HttpServer.h"

#include <QByteArray>
#include <QList>

using TestHttpRequest = HttpRequest;
using TestHttpResponse = HttpResponse;

// The HTTP/1.1 server listening on 127.0.0.1 (a free port), with scripted routes for the
// download tests and a log of what it received.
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
//   /slow        standardBody() in pieces of 30 000 bytes every 100 ms, about a second
//   /stall       Content-Length of standardBody(), 1000 bytes, then silence
//   /chunked-cut chunked standardBody() in pieces of 4000 bytes, the connection closed after
//                40 000 bytes, at a chunk boundary, without the final empty chunk
//   /partial     206 with "bytes 0-999/300000" and those 1000 bytes, to any request
//   /whole206    206 with "bytes 0-299999/300000" and the whole body, to any request
//   /ranged      standardBody() with "Accept-Ranges: bytes", honouring "Range: bytes=N-",
//                "bytes=N-M" and If-Range
// Answers no well-behaved server gives, written byte for byte, the connection then ended:
//   /two-lengths         Content-Length 1000 and Content-Length 300000, then the whole body
//   /same-lengths        Content-Length twice with the same value
//   /chunked-and-length  Content-Length 1000 with Transfer-Encoding: chunked and the whole body
//   /bad-chunk           chunked, the size line after 100 000 bytes is "zzz"
//   /nolength-reset      no length, 150 000 bytes, then the connection is reset
//   /range-in-200        200 whose Content-Range names the first half, with that half's length
//                        and bytes
//   /whole-range-in-200  200 whose Content-Range names the whole body, with its length
//   /whole-range-in-200-cut  the same without a length, closed after half the body
//   /early-hints         103 Early Hints before the 200
//   /continue            100 Continue before the 200
//   /gzip                "Content-Encoding: gzip" (to a request for identity)
//   /reason-utf8         404 whose reason phrase is UTF-8 with "%1", U+202E and a BEL
//   /reason-latin1       404 whose reason phrase is Latin-1 with "%2"
class TestHttpServer : public HttpServer {
    Q_OBJECT

public:
    explicit TestHttpServer(QObject *parent = nullptr);

    // Every request received so far, oldest first.
    const QList<TestHttpRequest> &requests() const { return log; }
    int hits(const QByteArray &path) const;

    // 300 000 bytes of a fixed pattern, so that a body spans many reads.
    static QByteArray standardBody();

    HttpResponse respond(const HttpRequest &request) override;

    // body as a server that takes ranges answers request: 206 with the rest from N for
    // "Range: bytes=N-", or bytes N to M for "bytes=N-M" (unless an If-Range names another
    // etag), else 200; "Accept-Ranges: bytes" and the etag, unless empty, in both.
    static TestHttpResponse ranged(const QByteArray &body, const TestHttpRequest &request,
                                   const QByteArray &etag = "\"standard\"");

private:
    void addStandardRoutes();
    void addMalformedRoutes();

    QList<TestHttpRequest> log;
};

#endif
