#include "Transfer.h"

#include "ContentRange.h"
#include "PartFile.h"
#include "ServerText.h"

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
// Progress is told at most this often; more would only redraw the list.
const int progressMs = 100;

int statusOf(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRefusedScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme != "http" && scheme != "https";
}

// The Content-Length the head gives; the manager joins repeated headers with ", ". -2 when
// the values differ, -1 when there is none or it is not a number.
qint64 announcedLength(const QNetworkReply &reply) {
    const QByteArray joined = reply.rawHeader("Content-Length");
    if (joined.isEmpty())
        return -1;
    qint64 length = -1;
    for (const QByteArray &value : joined.split(',')) {
        bool isNumber = false;
        const qint64 n = value.trimmed().toLongLong(&isNumber);
        if (!isNumber || n < 0)
            return -1;
        if (length >= 0 && n != length)
            return -2;
        length = n;
    }
    return length;
}

bool isChunked(const QNetworkReply &reply) {
    return reply.rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

QString folderOf(const QString &path) {
    return QFileInfo(path).absolutePath();
}

// Why a URL is not fetched.
QString refusalOf(const QUrl &url) {
    return isRefusedScheme(url) ? QStringLiteral("refused scheme")
                                : QStringLiteral("invalid address");
}

} // namespace

Transfer::Transfer(QNetworkAccessManager &manager, const QUrl &url, const QString &target,
                   const HttpHeaders &headers, const PiecePlan &pieces, const Limits &limits,
                   PartPolicy policy, QObject *parent)
    : QObject(parent), manager(manager), limits(limits), policy(policy), askedUrl(url), url(url),
      finalName(target), headers(headers), pieces(pieces),
      origin(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                          QUrl::RemoveUserInfo)),
      partName(PartFile::partName(target)), controlName(PartRecord::controlName(partName)),
      file(partName), watch([this](TransferWatch::Verdict verdict) {
          if (verdict == TransferWatch::Verdict::TimedOut)
              attemptFailed({Kind::TimedOut, QStringLiteral("timed out"), true});
          else
              attemptFailed({Kind::TooSlow, QStringLiteral("too slow"), true});
      }) {
    pause.setSingleShot(true);
    connect(&pause, &QTimer::timeout, this, &Transfer::send);
    progressPace.setSingleShot(true);
    progressPace.setInterval(progressMs);
    connect(&progressPace, &QTimer::timeout, this, [this] {
        if (progressUntold)
            tellProgress();
    });
}

Transfer::~Transfer() {
    release();
    removePart();
}

void Transfer::start() {
    QString why;
    // A part file kept for this very URL is taken up again; any other is not touched.
    const auto kept = PartRecord::load(controlName);
    if (kept && kept->isFor(askedUrl) && PartFile::reopen(file)) {
        partCreated = true;
        record = *kept;
        resumable = true;
        written = file.size();
    } else {
        partCreated = PartFile::create(file, why);
    }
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
    // Pieces of one transfer are joined by the total of the first; anything kept longer needs
    // the validator.
    const bool goesOn = written > 0 && resumable && written < record.length &&
                        (record.canResume() || pieces.inPieces());
    if (written > 0 && !goesOn && !restartFile())
        return;
    const QByteArray range = pieces.range(written, record.length);
    rangeAsked = !range.isEmpty();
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
        request.setRawHeader("Range", range);
    // A server whose file has changed answers with all of the new one.
    if (written > 0 && record.canResume())
        request.setRawHeader("If-Range", record.validator());
    answered = false;
    bodyWanted = false;
    lengthKnown = false;
    answerStart = 0;
    expectedEnd = -1;
    phase = Phase::Transferring;
    reply = manager.get(request);
    // Without a bound the network thread outruns the disk and holds whole bodies in memory.
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Transfer::answer);
    connect(reply, &QNetworkReply::readyRead, this, &Transfer::drain);
    connect(reply, &QNetworkReply::finished, this, &Transfer::onFinished);
    watch.start(limits.timeoutMs, limits.minBytesPerTimeout, limits.clock);
}

bool Transfer::restartFile() {
    if (!file.resize(0) || !file.seek(0)) {
        fail(writeFailure(1));
        return false;
    }
    written = 0;
    record = PartRecord();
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
    if (status == 416 && rangeAsked) {
        startOver({Kind::PartialAnswer, QStringLiteral("the server refused the range"), true});
        return;
    }
    // Redirects and errors: their bodies are not the download; handled when finished.
    if (status < 200 || status >= 300)
        return;
    const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!coding.isEmpty() && coding != "identity") {
        // Decoded it would not match the lengths and ranges the server gives.
        fail({Kind::Compressed, QStringLiteral("the server compressed the download (%1)")
                                    .arg(ServerText::shown(coding))});
        return;
    }
    if (announcedLength(*reply) == -2 && !isChunked(*reply)) {
        fail({Kind::Framing, QStringLiteral("the server sent conflicting lengths")});
        return;
    }
    if (!(status == 206 ? takeRange() : takeWhole(status)))
        return;
    contentType = reply->rawHeader("Content-Type").split(';').first().trimmed().toLower();
    bodyWanted = true;
}

// A whole answer: to a plain request, or to a request for the rest from a server whose file
// has changed or which does not take ranges. The file starts over.
bool Transfer::takeWhole(int status) {
    if (written > 0 && !restartFile())
        return false;
    // Chunked framing wins over a length.
    qint64 length = isChunked(*reply) ? -1 : announcedLength(*reply);
    // A 200 means all of the file; a range it names says otherwise, and a length that
    // matches that range would pass part of the file as whole. A whole range gives the
    // size where the framing does not.
    if (const auto range = ContentRange::parse(reply->rawHeader("Content-Range"))) {
        if (!range->isWhole()) {
            fail({Kind::PartialAnswer, QStringLiteral("partial answer")});
            return false;
        }
        if (length >= 0 && length != range->total) {
            fail({Kind::Framing, QStringLiteral("the server sent conflicting lengths")});
            return false;
        }
        length = range->total;
    }
    lengthKnown = length >= 0;
    expectedEnd = length;
    fileEnd = length;
    resumable =
        reply->rawHeader("Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0;
    record = PartRecord::of(askedUrl, *reply, length);
    if (status != 200)
        resumable = false;
    saveRecord();
    return true;
}

bool Transfer::takeRange() {
    const auto range = ContentRange::parse(reply->rawHeader("Content-Range"));
    if (!range || (!rangeAsked && !range->isWhole())) {
        // Only what was asked for: a range from where the file ends, or else everything.
        fail({Kind::PartialAnswer, QStringLiteral("partial answer")});
        return false;
    }
    if (pieces.inPieces() && range->total < 0) {
        // Without the size the last piece cannot be told from a cut.
        fail({Kind::PartialAnswer, QStringLiteral("the server does not give the file's size")});
        return false;
    }
    const qint64 span = range->last + 1 - range->first;
    const qint64 length = announcedLength(*reply);
    if (rangeAsked && !pieces.fits(*range, written)) {
        startOver({Kind::PartialAnswer, QStringLiteral("the server answered another range"), true});
        return false;
    }
    if (written > 0 && !isSameFile(*range)) {
        startOver({Kind::ChangedOnServer, QStringLiteral("the file changed on the server"), true});
        return false;
    }
    if (length >= 0 && length != span && !isChunked(*reply)) {
        startOver(
            {Kind::PartialAnswer, QStringLiteral("the answer is longer than its range"), true});
        return false;
    }
    if (written == 0) {
        // The first range of the file, or all of it as a 206: as good as a 200 that takes
        // ranges.
        record = PartRecord::of(askedUrl, *reply, range->total);
        resumable = true;
        saveRecord();
    }
    resumable = true;
    lengthKnown = true;
    answerStart = range->first;
    expectedEnd = range->last + 1;
    fileEnd = range->total;
    return true;
}

// A range from where the part file ends belongs to the file the first answer named: by the
// validator when there is one, else (pieces within one transfer) by the total alone.
bool Transfer::isSameFile(const ContentRange &range) const {
    return record.canResume() ? record.matches(*reply, range.total) : range.total == record.length;
}

// A resumed answer that cannot be joined to the part file: the next attempt fetches the
// whole file again.
void Transfer::startOver(const Failure &failure) {
    release();
    if (written > 0 && !restartFile())
        return;
    attemptFailed(failure);
}

void Transfer::saveRecord() {
    if (policy == PartPolicy::KeepForResume && resumable && record.canResume())
        record.save(controlName);
    else
        QFile::remove(controlName);
}

bool Transfer::drain() {
    if (!reply)
        return false;
    const QByteArray data = reply->readAll();
    if (!bodyWanted || data.isEmpty())
        return true;
    watch.moved(data.size());
    if (expectedEnd >= 0 && written + data.size() > expectedEnd) {
        // More than the answer announced: its bytes cannot be placed.
        startOver(
            {Kind::PartialAnswer, QStringLiteral("the answer is longer than its range"), true});
        return false;
    }
    if (file.write(data) != data.size()) {
        fail(writeFailure(data.size()));
        return false;
    }
    written += data.size();
    // Told from what is written: the manager's own progress is held back for its first
    // tenth of a second, so a burst followed by a stall would never show.
    if (progressPace.isActive())
        progressUntold = true;
    else
        tellProgress();
    // A listener may have cancelled the transfer on hearing of it.
    return phase != Phase::Ended;
}

void Transfer::tellProgress() {
    progressUntold = false;
    progressPace.start();
    emit progress(written, fileEnd);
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
        // Qt 6.4 skips 100 Continue only: any other informational answer (103 Early Hints)
        // ends the reply as if it were the final one, without a body, and the final answer
        // behind it is never read. No request header invites them, and Qt cannot ask in
        // HTTP/1.0, to which servers send none; the reason says so, and a later attempt may
        // find a server that sends none.
        if (status < 200)
            attemptFailed({Kind::HttpStatus,
                           QStringLiteral("the server sent an informational answer (HTTP %1) "
                                          "first, which Qt %2 cannot read past")
                               .arg(QString::number(status), QString::fromLatin1(qVersion())),
                           true});
        else
            fail({Kind::HttpStatus, QStringLiteral("HTTP %1").arg(status)});
        return;
    }
    if (expectedEnd >= 0 && written != expectedEnd) {
        attemptFailed({Kind::CutShort, QStringLiteral("cut short"), true});
        return;
    }
    if (fileEnd >= 0 && written < fileEnd) {
        // A range that stops short of the end: the next one follows at once.
        release();
        send();
        return;
    }
    // The end tells what the pace held back, and the size where the server gave none.
    progressPace.stop();
    emit progress(written, fileEnd < 0 ? written : fileEnd);
    if (phase != Phase::Ended)
        complete();
}

Transfer::Failure Transfer::replyFailure() const {
    const int status = statusOf(reply);
    if (status >= 400) {
        // The manager reads the phrase as Latin-1; its bytes are what the server sent.
        const QString phrase = ServerText::shown(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLatin1());
        return {Kind::HttpStatus,
                QStringLiteral("HTTP %1 %2").arg(QString::number(status), phrase).trimmed(),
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
        return {Kind::Network, ServerText::shown(reply->errorString().toUtf8()), true};
    case QNetworkReply::ConnectionRefusedError:
        return {Kind::ConnectionRefused, QStringLiteral("connection refused")};
    case QNetworkReply::HostNotFoundError:
        return {Kind::HostNotFound, QStringLiteral("host not found")};
    default:
        return {Kind::Network, ServerText::shown(reply->errorString().toUtf8())};
    }
}

Transfer::Failure Transfer::folderFailure() const {
    const QFileInfo folder(folderOf(finalName));
    if (!folder.isDir())
        return {Kind::FolderGone, QStringLiteral("the output folder is gone")};
    if (!folder.isWritable())
        return {Kind::FolderNotWritable, QStringLiteral("cannot write into the output folder")};
    return {Kind::None, QString()};
}

Transfer::Failure Transfer::writeFailure(qint64 wanted) const {
    const Failure folder = folderFailure();
    if (folder.kind != Kind::None)
        return folder;
    // Qt names ENOSPC a plain write error; the folder's free space tells.
    const QStorageInfo volume(QFileInfo(partName).absolutePath());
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
    release();
    const Failure folder = folderFailure();
    if (folder.kind != Kind::None) {
        fail(folder);
        return;
    }
    file.close();
    QString why;
    const QString name = PartFile::moveIntoPlace(partName, finalName, why);
    if (name.isEmpty()) {
        const Failure now = folderFailure();
        fail(now.kind != Kind::None ? now : Failure{Kind::FileUnavailable, why});
        return;
    }
    partCreated = false;
    QFile::remove(controlName);
    TransferResult result;
    result.status = TransferResult::Status::Saved;
    result.contentType = contentType;
    result.path = name;
    result.lengthKnown = lengthKnown;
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
    // Held-back progress belongs to the reply that ends here.
    progressPace.stop();
    progressUntold = false;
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
    // Emptied first: a folder closed to writing keeps the name, but not the bytes.
    file.resize(0);
    file.close();
    QFile::remove(partName);
    QFile::remove(controlName);
    partCreated = false;
}

bool Transfer::keepsPart(const Failure &failure) const {
    return failure.retryable && policy == PartPolicy::KeepForResume && partCreated && written > 0 &&
           resumable && record.canResume();
}

void Transfer::fail(const Failure &failure) {
    release();
    pause.stop();
    const bool kept = keepsPart(failure);
    if (kept) {
        // Left for a later transfer of the same URL; nothing of this one removes it.
        file.close();
        partCreated = false;
    } else {
        removePart();
    }
    TransferResult result;
    result.failure = failure.kind;
    result.reason = failure.reason;
    result.contentType = contentType;
    result.partKept = kept;
    end(result);
}

void Transfer::end(TransferResult result) {
    phase = Phase::Ended;
    emit finished(result);
}
