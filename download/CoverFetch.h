#ifndef CLIPWREN_COVERFETCH_H
#define CLIPWREN_COVERFETCH_H

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// Fetches a cover picture into memory: nothing of it reaches the user's folder, no more than
// maxBytes of it are ever held, and it gets one overall time limit, so that a huge or
// endless picture can neither fill a disk nor hold a finished download up. It ends with
// exactly one finished(), from the event loop at the earliest.
class CoverFetch : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    enum class Outcome { Fetched, TooLarge, TimedOut, Failed, Cancelled };

    struct Result {
        Outcome outcome = Outcome::Failed;
        QByteArray bytes; // the picture, when fetched
        QString reason;   // in a few words, when failed ("HTTP 404 Not Found")
    };

    CoverFetch(QNetworkAccessManager &manager, const QUrl &url, int timeLimitMs,
               QObject *parent = nullptr);
    ~CoverFetch() override;

    void start();
    // Ends the fetch at once with Cancelled; nothing after the end.
    void cancel();

signals:
    void finished(const CoverFetch::Result &result);

private:
    void answer();
    void take();
    void done();
    void end(Result result);

    QNetworkAccessManager &manager;
    const QUrl url;
    QTimer deadline;
    // Gone with its manager, should that go first.
    QPointer<QNetworkReply> reply;
    QByteArray received;
    bool ended = false;
};

#endif
