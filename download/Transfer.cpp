#include "Transfer.h"

#include "ContentRange.h"
#include "PartFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>

#include <utility>

namespace {

using Kind = TransferResult::Failure;

const qint64 readBufferBytes = 512 * 1024;

int statusOf(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRefusedScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme != "http" && scheme != "https";
}

// Why a URL is not fetched.
QString refusalOf(const QUrl &url) {
    return isRefusedScheme(url) ? QStringLiteral("refused scheme")
                                : QStringLiteral("invalid address");
}

} // namespace

Transfer::Transfer(QNetworkAccessManager &manager, const QUrl &url, const QString &target,
                   const HttpHeaders &headers, const Limits &limits, QObject *parent)
    : QObject(parent), manager(manager), limits(limits), url(url), finalName(target),
      headers(headers), origin(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                                            QUrl::RemoveFragment | QUrl::RemoveUserInfo)),
      file(PartFile::partName(target)), watch([this](TransferWatch::Verdict verdict) {
          if (verdict == TransferWatch::Verdict::TimedOut)
              attemptFailed({Kind::TimedOut, QStringLiteral("timed out"), true});
          else
              attemptFailed({Kind::TooSlow, QStringLiteral("too slow"), true});
      }) {
    pause.setSingleShot(true);
    connect(&pause, &QTimer::timeout, this, &Transfer::send);
}

Transfer::~Transfer() {
    release();
    removePart();
}

void Transfer::start() {
    QString why;
    partCreated = PartFile::create(file, why);
    if (!partCreated)
        refusal = {why == QLatin1String("disk full") ? Kind::DiskFull : Kind::FileUnavailable, why};
    else if (!mayFetch(url))
        refusal = {Kind::Refused, refusalOf(url)};
    // From the event loop: the caller connects first, and a cancel right after the start
    // sends nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (phase != Phase::Pending)
                return;
            if (refusal.kind == Kind::None)
                send();
            else
                fail(refusal);
        },
        Qt::QueuedConnection);
}

void Transfer::cancel() {
    if (phase == Phase::Ended)
        return;
    release();
    pause.stop();
    removePart();
    TransferResult result;
    result.status = TransferResult::Status::Cancelled;
    result.reason = QStringLiteral("cancelled");
    end(result);
}

bool Transfer::mayFetch(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() && !isRefusedScheme(url);
}

bool Transfer::mayRedirect(const QUrl &from, const QUrl &to) {
    return mayFetch(to) && !(from.scheme().toLower() == "https" && to.scheme().toLower() == "http");
}

void Transfer::send() {
    rangeAsked = written > 0 && resumable;
    if (written > 0 && !rangeAsked && !restartFile())
        return;
    QNetworkRequest request(url);
    // A cookie or referer for one host is nobody else's business.
    if (url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                     QUrl::RemoveUserInfo) == origin) {
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
    }
    // The bytes as the server stores them, so that lengths and ranges count what is written.
    request.setRawHeader("Accept-Encoding", "identity");
    if (rangeAsked)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(written) + '-');
    answered = false;
    bodyWanted = false;
    answerStart = 0;
    expectedEnd = -1;
    phase = Phase::Transferring;
    reply = manager.get(request);
    // Without a bound the network thread outruns the disk and holds whole bodies in memory.
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Transfer::answer);
    connect(reply, &QNetworkReply::readyRead, this, &Transfer::drain);
    connect(reply, &QNetworkReply::downloadProgress, this, &Transfer::onProgress);
    connect(reply, &QNetworkReply::finished, this, &Transfer::onFinished);
    watch.start(limits.timeoutMs, limits.minBytesPerTimeout);
}

bool Transfer::restartFile() {
    if (!file.resize(0) || !file.seek(0)) {
        fail(writeFailure(1));
        return false;
    }
    written = 0;
    return true;
}

void Transfer::answer() {
    if (!reply)
        return;
    if (answered) {
        // A second head for one request: the manager has sent it again on its own after a cut,
        // and the body would start over behind what is already written.
        attemptFailed(
            bodyWanted ? Failure{Kind::CutShort, QStringLiteral("cut short"), true}
                       : Failure{Kind::ConnectionReset, QStringLiteral("connection reset"), true});
        return;
    }
    answered = true;
    const int status = statusOf(reply);
    // Redirects and errors: their bodies are not the download; handled when finished.
    if (status < 200 || status >= 300)
        return;
    if (status == 206) {
        const auto range = ContentRange::parse(reply->rawHeader("Content-Range"));
        // Only what was asked for: the rest from where the file ends, or else everything.
        if (!range || (rangeAsked ? range->first != written : !range->isWhole())) {
            fail({Kind::PartialAnswer, QStringLiteral("partial answer")});
            return;
        }
        resumable = true;
        answerStart = range->first;
        expectedEnd = range->last + 1;
    } else {
        // A whole answer to a request for the rest: start the file over.
        if (written > 0 && !restartFile())
            return;
        resumable =
            reply->rawHeader("Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        expectedEnd = length.isValid() ? length.toLongLong() : -1;
    }
    contentType = reply->rawHeader("Content-Type").split(';').first().trimmed().toLower();
    bodyWanted = true;
}

bool Transfer::drain() {
    if (!reply)
        return false;
    const QByteArray data = reply->readAll();
    if (!bodyWanted || data.isEmpty())
        return true;
    watch.moved(data.size());
    if (file.write(data) != data.size()) {
        fail(writeFailure(data.size()));
        return false;
    }
    written += data.size();
    return true;
}

void Transfer::onProgress(qint64 bytesRead, qint64 totalBytes) {
    if (bodyWanted)
        emit progress(answerStart + bytesRead, totalBytes < 0 ? -1 : answerStart + totalBytes);
}

void Transfer::onFinished() {
    // Whatever arrived with the end; a failure there has already been reported.
    if (!reply || !drain())
        return;
    if (reply->error() != QNetworkReply::NoError) {
        attemptFailed(replyFailure());
        return;
    }
    const int status = statusOf(reply);
    if (status >= 300 && status < 400) {
        redirect(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        return;
    }
    if (!bodyWanted) {
        fail({Kind::HttpStatus, QStringLiteral("HTTP %1").arg(status)});
        return;
    }
    if (expectedEnd >= 0 && written != expectedEnd) {
        // More than announced means the file holds something else: the next try starts over.
        if (written > expectedEnd)
            resumable = false;
        attemptFailed({Kind::CutShort, QStringLiteral("cut short"), true});
        return;
    }
    complete();
}

Transfer::Failure Transfer::replyFailure() const {
    const int status = statusOf(reply);
    if (status >= 400) {
        const QString phrase =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return {Kind::HttpStatus, QStringLiteral("HTTP %1 %2").arg(status).arg(phrase).trimmed(),
                RetryPlan::retryableStatus(status), reply->rawHeader("Retry-After")};
    }
    switch (reply->error()) {
    case QNetworkReply::RemoteHostClosedError:
        // Closed before the announced end of the body, or before any answer.
        return bodyWanted
                   ? Failure{Kind::CutShort, QStringLiteral("cut short"), true}
                   : Failure{Kind::ConnectionReset, QStringLiteral("connection reset"), true};
    case QNetworkReply::TimeoutError:
        return {Kind::TimedOut, QStringLiteral("timed out"), true};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return {Kind::Network, reply->errorString(), true};
    case QNetworkReply::ConnectionRefusedError:
        return {Kind::ConnectionRefused, QStringLiteral("connection refused")};
    case QNetworkReply::HostNotFoundError:
        return {Kind::HostNotFound, QStringLiteral("host not found")};
    default:
        return {Kind::Network, reply->errorString()};
    }
}

Transfer::Failure Transfer::writeFailure(qint64 wanted) const {
    // Qt names ENOSPC a plain write error; the folder's free space tells.
    const QStorageInfo volume(QFileInfo(file.fileName()).absolutePath());
    const bool full = file.error() == QFileDevice::ResourceError ||
                      (volume.isValid() && volume.bytesAvailable() < wanted);
    return full ? Failure{Kind::DiskFull, QStringLiteral("disk full")}
                : Failure{Kind::WriteFailed, QStringLiteral("write failed")};
}

void Transfer::redirect(const QUrl &target) {
    if (target.isEmpty()) {
        fail({Kind::Refused, QStringLiteral("redirect without a target")});
        return;
    }
    const QUrl next = url.resolved(target);
    if (redirects >= maxRedirects) {
        fail({Kind::TooManyRedirects, QStringLiteral("too many redirects")});
        return;
    }
    if (!mayRedirect(url, next)) {
        // A step down from https to http is refused like a foreign scheme.
        fail({Kind::Refused, mayFetch(next) ? QStringLiteral("refused scheme") : refusalOf(next)});
        return;
    }
    ++redirects;
    url = next;
    release();
    send();
}

void Transfer::complete() {
    if (!file.flush()) {
        fail(writeFailure(1));
        return;
    }
    file.close();
    release();
    QString why;
    const QString name = PartFile::moveIntoPlace(file.fileName(), finalName, why);
    if (name.isEmpty()) {
        fail({Kind::FileUnavailable, why});
        return;
    }
    partCreated = false;
    TransferResult result;
    result.status = TransferResult::Status::Saved;
    result.contentType = contentType;
    result.path = name;
    end(result);
}

void Transfer::attemptFailed(const Failure &failure) {
    release();
    if (!failure.retryable || retries >= RetryPlan::maxRetries) {
        fail(failure);
        return;
    }
    const int pauseMs =
        limits.retryPlan.pauseMs(retries, failure.retryAfter, QDateTime::currentDateTimeUtc());
    ++retries;
    phase = Phase::Pausing;
    pause.start(pauseMs);
    emit retrying(retries, pauseMs, failure.reason);
}

void Transfer::release() {
    watch.stop();
    QNetworkReply *old = std::exchange(reply, nullptr);
    if (!old)
        return;
    // Nothing the old reply still delivers may reach this transfer again.
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void Transfer::removePart() {
    if (!partCreated)
        return;
    file.close();
    file.remove();
    partCreated = false;
}

void Transfer::fail(const Failure &failure) {
    release();
    pause.stop();
    removePart();
    TransferResult result;
    result.failure = failure.kind;
    result.reason = failure.reason;
    result.contentType = contentType;
    end(result);
}

void Transfer::end(TransferResult result) {
    phase = Phase::Ended;
    emit finished(result);
}
