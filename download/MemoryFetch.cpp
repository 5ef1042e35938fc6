/*
 * Fetches a body into memory under a byte cap and one deadline. start() sends the GET and wires
 * the reply: answer() drops an answer that declares too large a length, take() adds capped reads,
 * and done() turns the final status into a Result. Every exit goes through end(), including the
 * timer, a refused scheme and cancel(). The ended flag lets end() run once, and end() detaches the
 * reply before it emits finished().
 */
#include "MemoryFetch.h"

#include "ServerText.h"
#include "Transfer.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <utility>

namespace {

// The network thread reads no further ahead than this.
const qint64 readBufferBytes = 256 * 1024;

} // namespace

MemoryFetch::MemoryFetch(QNetworkAccessManager &manager, const QUrl &url, qint64 maxBytes,
                         int timeLimitMs, QObject *parent)
    : QObject(parent), manager(manager), url(url), maxBytes(maxBytes) {
    deadline.setSingleShot(true);
    deadline.setInterval(timeLimitMs);
    connect(&deadline, &QTimer::timeout, this, [this] {
        end({Outcome::TimedOut, QByteArray(), QStringLiteral("timed out")});
    });
}

MemoryFetch::~MemoryFetch() {
    // Set first, so take(), done() and end() do nothing should the reply's deletion still deliver
    // one of its signals.
    ended = true;
    delete reply.data();
}

void MemoryFetch::start() {
    if (!Transfer::mayFetch(url)) {
        // Queued, so a refused url also ends from the event loop, after start() has returned to
        // the caller.
        QMetaObject::invokeMethod(
            this,
            [this] {
                end({Outcome::Failed, QByteArray(), QStringLiteral("refused scheme")});
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(Transfer::maxRedirects);
    // Counted as the server sends it: no decoder may turn a small answer into a huge one.
    request.setRawHeader("Accept-Encoding", "identity");
    reply = manager.get(request);
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &MemoryFetch::answer);
    connect(reply, &QNetworkReply::readyRead, this, &MemoryFetch::take);
    connect(reply, &QNetworkReply::finished, this, &MemoryFetch::done);
    deadline.start();
}

void MemoryFetch::cancel() {
    end({Outcome::Cancelled, QByteArray(), QStringLiteral("cancelled")});
}

void MemoryFetch::answer() {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer that says it is too large is not waited for.
    if (status >= 200 && status < 300 && length.isValid() && length.toLongLong() > maxBytes)
        end({Outcome::TooLarge, QByteArray(), QString()});
}

void MemoryFetch::take() {
    if (ended)
        return;
    // One byte past the cap is enough to tell too large from exactly full: with maxBytes 10 and 10
    // bytes held, one more byte makes 11 and ends the fetch.
    const QByteArray data = reply->read(maxBytes + 1 - received.size());
    received += data;
    if (received.size() > maxBytes)
        end({Outcome::TooLarge, QByteArray(), QString()});
}

void MemoryFetch::done() {
    // Bytes still buffered are taken first, so a body that crosses the cap only at its end gives
    // TooLarge, not Fetched.
    take();
    if (ended)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 400 or above fails even when a body arrived, and the server's phrase goes
    // through ServerText::shown.
    if (status >= 400) {
        const QString phrase = ServerText::shown(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLatin1());
        end({Outcome::Failed, QByteArray(),
             QStringLiteral("HTTP %1 %2").arg(QString::number(status), phrase).trimmed()});
    } else if (reply->error() != QNetworkReply::NoError) {
        end({Outcome::Failed, QByteArray(), ServerText::shown(reply->errorString().toUtf8())});
    } else {
        end({Outcome::Fetched, std::exchange(received, QByteArray()), QString()});
    }
}

void MemoryFetch::end(Result result) {
    if (ended)
        return;
    ended = true;
    deadline.stop();
    // Disconnected and aborted so the reply signals nothing more here; deleteLater rather than
    // delete, since end() may run inside one of the reply's own signals.
    if (QNetworkReply *old = std::exchange(reply, nullptr).data()) {
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    received.clear();
    emit finished(result);
}
