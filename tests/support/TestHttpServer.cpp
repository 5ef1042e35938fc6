/*
 * Builds the scripted loopback server that the download tests use. The constructor listens and
 * registers every route, and respond logs each request before HttpServer answers it, so requests
 * and hits can read the log. Most routes are fixed responses that vary fields such as framing,
 * dripBytes, closeAfter and stallAfter. /hops and /ranged compute their answer per request, and
 * addMalformedRoutes registers answers written byte for byte.
 */
#include "TestHttpServer.h"

#include <algorithm>

TestHttpServer::TestHttpServer(QObject *parent) : HttpServer(parent) {
    listen(QHostAddress::LocalHost);
    addStandardRoutes();
}

// Counts the logged requests whose path equals path exactly; the count is zero when none arrived.
int TestHttpServer::hits(const QByteArray &path) const {
    int count = 0;
    for (const TestHttpRequest &request : log)
        count += request.path == path ? 1 : 0;
    return count;
}

QByteArray TestHttpServer::standardBody() {
    // Built once, on first use. Byte i is 'a' plus (7i + i/251) mod 26, so byte 0 is 'a' and byte
    // 1 is 'h', and the 26-byte cycle of 7i shifts by one every 251 bytes.
    static const QByteArray body = [] {
        QByteArray b(300000, Qt::Uninitialized);
        for (int i = 0; i < b.size(); ++i)
            b[i] = char('a' + (i * 7 + i / 251) % 26);
        return b;
    }();
    return body;
}

TestHttpResponse TestHttpServer::ranged(const QByteArray &body, const TestHttpRequest &request,
                                        const QByteArray &etag) {
    TestHttpResponse response;
    response.headers = {{"Accept-Ranges", "bytes"}};
    if (!etag.isEmpty())
        response.headers.append({"ETag", etag});
    const QByteArray range = request.header("Range");
    const QByteArray ifRange = request.header("If-Range");
    const QByteArrayList ends =
        range.startsWith("bytes=") ? range.mid(6).split('-') : QByteArrayList();
    bool fromOk = false, lastOk = true;
    // Only "bytes=N-" and "bytes=N-M" split into two parts. A missing header, "bytes=-500" (an
    // empty N) or extra dashes leave fromOk false, and the whole body is sent.
    const qint64 from = ends.size() == 2 ? ends[0].toLongLong(&fromOk) : 0;
    qint64 last = body.size() - 1;
    // An M past the end is cut to the last byte, so "bytes=100-999999" gives bytes 100 to 299999.
    if (fromOk && !ends[1].isEmpty())
        last = std::min(last, ends[1].toLongLong(&lastOk));
    // The whole body also goes out with 200 when N is past the end, when M is below N, or when
    // If-Range names another etag.
    if (!fromOk || !lastOk || from > last || (!ifRange.isEmpty() && ifRange != etag)) {
        response.body = body;
        return response;
    }
    response.status = 206;
    response.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                  QByteArray::number(last) + '/' +
                                                  QByteArray::number(body.size())});
    // For "bytes=100-199", from is 100 and last is 199, which gives 100 bytes and "bytes
    // 100-199/300000".
    response.body = body.mid(from, last + 1 - from);
    return response;
}

HttpResponse TestHttpServer::respond(const HttpRequest &request) {
    // Logged before the route runs, so hits counts every request, redirects and errors included.
    log.append(request);
    return HttpServer::respond(request);
}

void TestHttpServer::addStandardRoutes() {
    TestHttpResponse ok;
    ok.body = standardBody();
    route("/ok", ok);

    TestHttpResponse closed = ok;
    closed.framing = TestHttpResponse::Framing::Close;
    route("/nolength", closed);

    TestHttpResponse chunked = ok;
    chunked.framing = TestHttpResponse::Framing::Chunked;
    route("/chunked", chunked);

    for (int status : {301, 302, 303, 307}) {
        const QByteArray code = QByteArray::number(status);
        // The absolute Location comes from url(), so it carries the port that listen picked.
        redirect("/" + code + "-abs", status, url("/ok").toEncoded());
        redirect("/" + code + "-rel", status, "ok");
    }

    // Each relative hop resolves against its own URL: x/two from /chain/one is /chain/x/two, four
    // from /chain/x/three is /chain/x/four, and ../../ok from there is /ok.
    redirect("/chain/one", 302, "x/two");
    redirect("/chain/x/two", 301, url("/chain/x/three").toEncoded());
    redirect("/chain/x/three", 307, "four");
    redirect("/chain/x/four", 303, "../../ok");

    route("/hops", [ok](const TestHttpRequest &request) {
        // n is read after "n=", so /hops?n=3 redirects to n=2, n=1 and n=0, which then returns the
        // body. Without "n=", indexOf gives -1 and the text after the first character is parsed; a
        // non-number there gives 0, so the body comes at once.
        const int n = request.target.mid(request.target.indexOf("n=") + 2).toInt();
        if (n <= 0)
            return ok;
        TestHttpResponse hop;
        hop.status = 302;
        hop.headers = {{"Location", "/hops?n=" + QByteArray::number(n - 1)}};
        return hop;
    });

    redirect("/loop", 302, "/loop");
    TestHttpResponse nolocation;
    nolocation.status = 301;
    nolocation.body = "moved somewhere";
    route("/nolocation", nolocation);
    redirect("/to-file", 302, "file:///etc/hostname");
    redirect("/to-ftp", 302, "ftp://127.0.0.1/ok");
    redirect("/to-data", 302, "data:,hello");

    for (int status : {404, 500}) {
        TestHttpResponse error;
        error.status = status;
        error.body = "error page " + QByteArray::number(status);
        route("/" + QByteArray::number(status), error);
    }

    TestHttpResponse cut = ok;
    cut.closeAfter = 1000;
    route("/cut", cut);

    TestHttpResponse drip = ok;
    // 75 pieces of 4000 bytes, 20 ms apart, which takes about 1.5 s.
    drip.dripBytes = 4000;
    drip.dripIntervalMs = 20;
    route("/drip", drip);

    TestHttpResponse slow = ok;
    slow.dripBytes = 30000;
    slow.dripIntervalMs = 100;
    route("/slow", slow);

    TestHttpResponse stall = ok;
    stall.stallAfter = 1000;
    route("/stall", stall);

    TestHttpResponse chunkedCut = chunked;
    chunkedCut.dripBytes = 4000;
    chunkedCut.dripIntervalMs = 5;
    // 40000 bytes is ten pieces of 4000 bytes, so the close falls at a chunk boundary.
    chunkedCut.closeAfter = 40000;
    route("/chunked-cut", chunkedCut);

    const QByteArray total = QByteArray::number(ok.body.size());
    TestHttpResponse partial;
    partial.status = 206;
    partial.headers = {{"Content-Range", "bytes 0-999/" + total}};
    partial.body = ok.body.left(1000);
    route("/partial", partial);

    TestHttpResponse whole = ok;
    whole.status = 206;
    whole.headers = {
        {"Content-Range", "bytes 0-" + QByteArray::number(ok.body.size() - 1) + '/' + total}};
    route("/whole206", whole);

    route("/ranged",
          [](const TestHttpRequest &request) { return ranged(standardBody(), request); });

    addMalformedRoutes();
}

void TestHttpServer::addMalformedRoutes() {
    const QByteArray body = standardBody();
    const QByteArray length = QByteArray::number(body.size());
    const auto raw = [this](const QByteArray &path, const QByteArray &bytes, bool reset = false) {
        TestHttpResponse response;
        response.raw = bytes;
        response.reset = reset;
        route(path, response);
    };
    QByteArray chunks;
    // 300000 bytes make exactly 75 chunks, each with the size line fa0, which is 4000 in hex.
    for (qsizetype at = 0; at < body.size(); at += 4000) {
        const QByteArray piece = body.mid(at, 4000);
        chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    QByteArray badChunks = chunks;
    // The body holds only letters, so the CRLF, fa0, CRLF sequence matches only a real boundary.
    // Each chunk takes 4007 encoded bytes, so the first match after offset 100000 follows 25
    // chunks, which is 100000 body bytes. Adding 2 points at that chunk's size digits, which zzz
    // replaces.
    const qsizetype badSize = badChunks.indexOf("\r\nfa0\r\n", 100000) + 2;
    badChunks.replace(badSize, 3, "zzz");
    // Appended after the copy, so only the well-formed stream ends with the final empty chunk.
    chunks += "0\r\n\r\n";

    raw("/two-lengths",
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Length: " + length + "\r\n\r\n" + body);
    raw("/same-lengths", "HTTP/1.1 200 OK\r\nContent-Length: " + length +
                             "\r\nContent-Length: " + length + "\r\n\r\n" + body);
    raw("/chunked-and-length",
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks);
    raw("/bad-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + badChunks);
    raw("/nolength-reset", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body.left(150000),
        true);
    raw("/early-hints", "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"
                        "HTTP/1.1 200 OK\r\nContent-Length: " +
                            length + "\r\n\r\n" + body);
    const QByteArray half = QByteArray::number(body.size() / 2);
    raw("/range-in-200",
        "HTTP/1.1 200 OK\r\nContent-Range: bytes 0-" + QByteArray::number(body.size() / 2 - 1) +
            '/' + length + "\r\nContent-Length: " + half + "\r\n\r\n" + body.left(body.size() / 2));
    raw("/whole-range-in-200", "HTTP/1.1 200 OK\r\nContent-Range: bytes 0-" +
                                   QByteArray::number(body.size() - 1) + '/' + length +
                                   "\r\nContent-Length: " + length + "\r\n\r\n" + body);
    raw("/whole-range-in-200-cut",
        "HTTP/1.1 200 OK\r\nContent-Range: bytes 0-" + QByteArray::number(body.size() - 1) + '/' +
            length + "\r\nConnection: close\r\n\r\n" + body.left(body.size() / 2));
    raw("/continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " + length +
                         "\r\n\r\n" + body);
    const QByteArray gzip = qCompress(body).mid(4); // a stand-in: any bytes serve
    raw("/gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                     QByteArray::number(gzip.size()) + "\r\n\r\n" + gzip);
    raw("/reason-utf8",
        "HTTP/1.1 404 Sp\xc3\xa4t %1 \xe2\x80\xae\x07!\r\nContent-Length: 2\r\n\r\nno");
    raw("/reason-latin1", "HTTP/1.1 404 Sp\xe4t %2\r\nContent-Length: 2\r\n\r\nno");
}
