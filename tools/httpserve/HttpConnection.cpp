/*
 * Serves one client socket. readRequests cuts each header block into an HttpRequest and hands it
 * to begin, which asks the server for a response and writes the status line and headers. pump then
 * streams the body, either from a file or from memory, in pieces. It stops while the socket has a
 * large backlog and resumes on bytesWritten or the drip timer. sending, sent and total are shared
 * by these methods; while sending is true, further requests wait in input. hangUp ends the
 * connection, as a reset when the response asks for one.
 */
#include "HttpConnection.h"

#include <sys/socket.h>

namespace {

const qint64 pieceSize = 64 * 1024;
// pump stops writing above this many queued bytes; the bytesWritten signal starts it again.
const qint64 socketBacklog = 1024 * 1024; // keep at most this much queued in the socket

// Status codes not listed get the phrase "Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer *server)
    : QObject(socket), socket(socket), server(server) {
    drip.setSingleShot(true);
    connect(&drip, &QTimer::timeout, this, &HttpConnection::pump);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    // Progress on the socket resumes pumping, unless a drip piece is pending; this keeps the drip
    // pace from being bypassed.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!drip.isActive())
            pump();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void HttpConnection::readRequests() {
    input += socket->readAll();
    // One response at a time; a pipelined request waits in the buffer.
    while (!sending) {
        const int end = input.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting on '\n' leaves '\r' at the line ends; trimmed() removes it. Header lines with
        // no colon, or with a colon first, are dropped.
        const QList<QByteArray> lines = input.left(end).split('\n');
        input.remove(0, end + 4);
        // "GET /a?b=1 HTTP/1.1" gives method "GET", target "/a?b=1" and path "/a". Missing words
        // become empty through value().
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        HttpRequest request;
        request.method = first.value(0);
        request.target = first.value(1);
        const int query = request.target.indexOf('?');
        request.path = query < 0 ? request.target : request.target.left(query);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append(
                    {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        begin(request);
    }
}

void HttpConnection::begin(const HttpRequest &request) {
    response = server->respond(request);
    source.reset();
    // A raw answer ends the connection. sending stays false, so the loop in readRequests may parse
    // another buffered request before the socket goes.
    if (!response.raw.isEmpty()) {
        sending = false;
        socket->write(response.raw);
        hangUp();
        return;
    }
    if (!response.file.isEmpty()) {
        source = std::make_unique<QFile>(response.file);
        // A file that cannot be opened turns into a plain 404 with an empty body, and the route's
        // headers are dropped.
        if (!source->open(QIODevice::ReadOnly)) {
            source.reset();
            response = HttpResponse();
            response.status = 404;
        }
    }
    // The length is fixed here from the file's size at opening; the Content-Length header is built
    // from it.
    total = source ? source->size() : response.body.size();
    sent = 0;
    sending = true;

    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    switch (response.framing) {
    case HttpResponse::Framing::Length:
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
        break;
    case HttpResponse::Framing::Close:
        head += "Connection: close\r\n";
        break;
    case HttpResponse::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    }
    socket->write(head + "\r\n");
    // The first pieces go out at once, without waiting for bytesWritten.
    pump();
}

QByteArray HttpConnection::nextPiece(qint64 size) {
    // A file is read sequentially from its current position; an in-memory body is sliced at offset
    // sent.
    return source ? source->read(size) : response.body.mid(sent, size);
}

void HttpConnection::pump() {
    while (sending && socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() < socketBacklog) {
        // closeAfter is checked before stallAfter and before completion, so closeAfter 0 hangs up
        // right after the headers.
        if (response.closeAfter >= 0 && sent >= response.closeAfter) {
            sending = false;
            hangUp();
            return;
        }
        // A stall returns with sending still true. No more body is sent and no further request is
        // read on this connection.
        if (response.stallAfter >= 0 && sent >= response.stallAfter)
            return;
        // At the end, a chunked body gets its terminating zero chunk. Close framing hangs up; the
        // other framings go on to the next buffered request.
        if (sent == total) {
            sending = false;
            if (response.framing == HttpResponse::Framing::Chunked)
                socket->write("0\r\n\r\n");
            if (response.framing == HttpResponse::Framing::Close)
                hangUp();
            else
                readRequests();
            return;
        }
        // With dripBytes 100, total 250 and sent 200, the piece is 50 bytes. The limits then trim
        // it so that a piece ends exactly at closeAfter or stallAfter: with closeAfter 1000 and
        // sent 960, it is 40.
        qint64 size = qMin(response.dripBytes > 0 ? response.dripBytes : pieceSize, total - sent);
        for (qint64 limit : {response.closeAfter, response.stallAfter}) {
            if (limit >= 0)
                size = qMin(size, limit - sent);
        }
        const QByteArray piece = nextPiece(size);
        if (piece.isEmpty()) { // the file shrank under us
            sending = false;
            socket->disconnectFromHost();
            return;
        }
        // The chunk size is written in hex: a 65536-byte piece is sent as "10000".
        sent += piece.size();
        if (response.framing == HttpResponse::Framing::Chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
        // In drip mode each timer shot sends one piece. The single-shot timer is restarted after
        // every piece.
        if (response.dripBytes > 0) {
            drip.start(response.dripIntervalMs);
            return;
        }
    }
}

void HttpConnection::hangUp() {
    // Without reset, queued data is sent and the connection is closed normally.
    if (!response.reset) {
        socket->disconnectFromHost();
        return;
    }
    // What is queued goes out first; a zero linger then makes the close a reset.
    socket->flush();
    // This blocks for up to one second while the queued bytes drain.
    socket->waitForBytesWritten(1000);
    const linger hard{1, 0};
    // SO_LINGER with l_onoff 1 and l_linger 0 makes the close that follows send a reset.
    setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}
