#ifndef CLIPWREN_HTTPCONNECTION_H
#define CLIPWREN_HTTPCONNECTION_H

#include "HttpServer.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// One client connection of HttpServer: reads requests one after the other and sends each
// response as its route scripts it. Lives as a child of its socket.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket *socket, HttpServer *server);

private:
    void readRequests();
    void begin(const HttpRequest &request);
    void pump();
    QByteArray nextPiece(qint64 size);
    void hangUp();

    QTcpSocket *socket;
    HttpServer *server;
    QByteArray input;
    bool sending = false;
    HttpResponse response;
    std::unique_ptr<QFile> source;
    qint64 total = 0;
    qint64 sent = 0;
    QTimer drip;
};

#endif
