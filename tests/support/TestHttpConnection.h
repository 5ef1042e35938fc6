#ifndef CLIPWREN_TESTHTTPCONNECTION_H
#define CLIPWREN_TESTHTTPCONNECTION_H

#include "TestHttpServer.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// One client connection of TestHttpServer: reads requests one after the other and sends each
// response as its route scripts it. Lives as a child of its socket.
class TestHttpConnection : public QObject {
    Q_OBJECT

public:
    TestHttpConnection(QTcpSocket *socket, TestHttpServer *server);

private:
    void readRequests();
    void begin(const TestHttpRequest &request);
    void pump();
    QByteArray nextPiece(qint64 size);

    QTcpSocket *socket;
    TestHttpServer *server;
    QByteArray input;
    bool sending = false;
    TestHttpResponse response;
    std::unique_ptr<QFile> source;
    qint64 total = 0;
    qint64 sent = 0;
    QTimer drip;
};

#endif
