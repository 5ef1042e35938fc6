#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// Fetches a small body (a picture, a page) into memory: nothing of it reaches the user's
// folder, no more than maxBytes of it are ever held, and it gets one overall time limit, so
// that a huge or endless answer can neither fill a disk nor hold a finished download up. It
// ends with exactly one finished(), from the event loop at the earliest.
class MemoryFetch : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Fetched, TooLarge, TimedOut, Failed, Cancelled };

    struct Result {
        Outcome outcome = Outcome::Failed;
        QByteArray bytes; // the picture, when fetched
        QString reason;   // in a few words, when failed ("HTTP 404 Not Found")
    };

    MemoryFetch(QNetworkAccessManager &manager, const QUrl &url, qint64 maxBytes, int timeLimitMs,
                QObject *parent = nullptr);
    ~MemoryFetch() override;

    void start();
    // Ends the fetch at once with Cancelled; nothing after the end.
    void cancel();

signals:
    void finished(const MemoryFetch::Result &result);

private:
    void answer();
    void take();
    void done();
    void end(Result result);

    QNetworkAccessManager &manager;
    const QUrl url;
    const qint64 maxBytes;
    QTimer deadline;
    // Gone with its manager, should that go first.
    QPointer<QNetworkReply> reply;
    QByteArray received;
    bool ended = false;
};
