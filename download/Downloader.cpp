#include "Downloader.h"

#include "ContentRange.h"
#include "PartFile.h"

#include <QDateTime>
#include <QNetworkRequest>

#include <utility>

namespace {

const qint64 readBufferBytes = 512 * 1024;

int statusOf(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString writeFailure(const QFile &file) {
    return file.error() == QFileDevice::ResourceError ? QStringLiteral("disk full")
                                                      : QStringLiteral("write failed");
}

// Why a URL is not fetched.
QString refusal(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" ? QStringLiteral("invalid address")
                                                 : QStringLiteral("refused scheme");
}

// The code reported for a download that succeeded.
int savedCode(int started) {
    using Stage = Downloader::Stage;
    switch (Stage(started)) {
    case Stage::Page:
        return int(Stage::PageSaved);
    case Stage::Stream:
        return int(Stage::StreamSaved);
    default:
        // Any other code a caller starts with comes back raised by one as well.
        return started + 1;
    }
}

} // namespace

// The members one slot is wired to: its reply handlers and its two signals.
struct Downloader::Doors {
    void (Downloader::*done)();
    void (Downloader::*write)();
    void (Downloader::*progr)(qint64, qint64);
    void (Downloader::*finit)(Downloader *, QFile *, bool, bool, bool, int, int, int, int);
    void (Downloader::*progress)(qint64, qint64);
};

const Downloader::Doors &Downloader::doors(int slot) {
    using D = Downloader;
    static const Doors table[slotCount] = {
        {&D::downloaddone1, &D::downloadwrite1, &D::downloadprogr1, &D::dlfinit1, &D::dlprogress1},
        {&D::downloaddone2, &D::downloadwrite2, &D::downloadprogr2, &D::dlfinit2, &D::dlprogress2},
        {&D::downloaddone3, &D::downloadwrite3, &D::downloadprogr3, &D::dlfinit3, &D::dlprogress3},
        {&D::downloaddone4, &D::downloadwrite4, &D::downloadprogr4, &D::dlfinit4, &D::dlprogress4},
        {&D::downloaddone5, &D::downloadwrite5, &D::downloadprogr5, &D::dlfinit5, &D::dlprogress5},
        {&D::downloaddone6, &D::downloadwrite6, &D::downloadprogr6, &D::dlfinit6, &D::dlprogress6},
        {&D::downloaddone7, &D::downloadwrite7, &D::downloadprogr7, &D::dlfinit7, &D::dlprogress7},
        {&D::downloaddone8, &D::downloadwrite8, &D::downloadprogr8, &D::dlfinit8, &D::dlprogress8},
        {&D::downloaddone9, &D::downloadwrite9, &D::downloadprogr9, &D::dlfinit9, &D::dlprogress9},
        {&D::downloaddone10, &D::downloadwrite10, &D::downloadprogr10, &D::dlfinit10,
         &D::dlprogress10},
    };
    return table[slot];
}

Downloader::Downloader() {
    for (int slot = 0; slot < slotCount; ++slot) {
        Slot &s = perSlot[slot];
        // Redirects are followed here, not by the manager, so that every hop is checked and a
        // redirected download keeps its slot.
        s.manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        s.watch = std::make_unique<TransferWatch>([this, slot](TransferWatch::Verdict verdict) {
            const bool stalled = verdict == TransferWatch::Verdict::TimedOut;
            attemptFailed(slot, {stalled ? QStringLiteral("timed out") : QStringLiteral("too slow"),
                                 true, QByteArray()});
        });
        s.pause.setSingleShot(true);
        connect(&s.pause, &QTimer::timeout, this, [this, slot] { send(slot); });
    }
}

Downloader::~Downloader() {
    // Downloads still in flight end without a report, and their part files go with them.
    for (int slot = 0; slot < slotCount; ++slot) {
        release(slot);
        perSlot[slot].pause.stop();
        removePart(slot);
    }
}

bool Downloader::startDownload(QUrl url, QFile *localfile, bool getvideo, bool docut,
                               bool dokeepvid, int starttime, int endtime, int cstate) {
    if (running >= slotCount || !localfile)
        return false;
    int slot = 0;
    while (perSlot[slot].phase != Phase::Free)
        ++slot;
    Slot &s = perSlot[slot];
    ++s.tenure;
    s.job = {getvideo, docut, dokeepvid, starttime, endtime, cstate};
    s.file = localfile;
    s.finalName = localfile->fileName();
    s.partName = PartFile::partName(s.finalName);
    s.url = url;
    s.cancel = false;
    s.redirects = 0;
    s.retries = 0;
    s.reason.clear();
    s.contentType.clear();
    s.written = 0;
    s.resumable = false;
    localfile->setFileName(s.partName);
    s.partCreated = PartFile::create(*localfile, s.reason);
    if (!s.partCreated) {
        // The name may be another download's part file: leave nothing the caller could remove.
        localfile->setFileName(QString());
    }
    ++running;
    if (announce(slot))
        send(slot);
    return true;
}

bool Downloader::announce(int slot) {
    Slot &s = perSlot[slot];
    const quint64 tenure = s.tenure;
    s.phase = Phase::Pending;
    emit criticaldone(s.finalName, slot);
    // The receiver may have freed the slot meanwhile.
    return s.tenure == tenure && s.phase == Phase::Pending;
}

void Downloader::freeslot(int slot) {
    if (slot < 0 || slot >= slotCount || perSlot[slot].phase == Phase::Free)
        return;
    Slot &s = perSlot[slot];
    if (s.phase != Phase::Reported) {
        // Dropped by the caller while it ran: no report, and no part file left behind.
        release(slot);
        s.pause.stop();
        removePart(slot);
    }
    s.phase = Phase::Free;
    s.file = nullptr;
    --running;
}

QString Downloader::reason(int slot) const {
    return slot >= 0 && slot < slotCount ? perSlot[slot].reason : QString();
}

QByteArray Downloader::contentType(int slot) const {
    return slot >= 0 && slot < slotCount ? perSlot[slot].contentType : QByteArray();
}

void Downloader::setTransferTimeout(int ms) {
    transferTimeoutMs = ms;
}

void Downloader::setRetryPauses(int firstMs, int longestMs) {
    retryPlan = RetryPlan(firstMs, longestMs);
}

bool Downloader::mayFetch(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

bool Downloader::mayRedirect(const QUrl &from, const QUrl &to) {
    return mayFetch(to) && !(from.scheme().toLower() == "https" && to.scheme().toLower() == "http");
}

void Downloader::cancelslot(int slot) {
    if (slot >= 0 && slot < slotCount)
        cancelDownload(slot);
}

void Downloader::cancelDownload(int slot) {
    Slot &s = perSlot[slot];
    switch (s.phase) {
    case Phase::Transferring:
    case Phase::Pausing:
        s.cancel = true;
        finishCancelled(slot);
        return;
    case Phase::Pending:
        // The report waiting in the event loop tells of the cancel.
        s.cancel = true;
        return;
    case Phase::Free:
    case Phase::Reported:
        return;
    }
}

void Downloader::send(int slot) {
    Slot &s = perSlot[slot];
    if (s.cancel || !s.partCreated || !mayFetch(s.url)) {
        // The report still comes from the event loop, after the caller has set up its entry.
        if (s.partCreated)
            s.reason = refusal(s.url);
        s.phase = Phase::Pending;
        reportLater(slot);
        return;
    }
    s.rangeAsked = s.written > 0 && s.resumable;
    if (s.written > 0 && !s.rangeAsked && !restartFile(slot))
        return;
    QNetworkRequest request(s.url);
    // The bytes as the server stores them, so that lengths and ranges count what is written.
    request.setRawHeader("Accept-Encoding", "identity");
    if (s.rangeAsked)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(s.written) + '-');
    s.answered = false;
    s.bodyWanted = false;
    s.answerStart = 0;
    s.expectedEnd = -1;
    s.phase = Phase::Transferring;
    QNetworkReply *reply = s.manager.get(request);
    // Without a bound the network thread outruns the disk and holds whole bodies in memory.
    reply->setReadBufferSize(readBufferBytes);
    s.reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, slot] { answer(slot); });
    connect(reply, &QNetworkReply::readyRead, this, [this, slot] { (this->*doors(slot).write)(); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, slot](qint64 r, qint64 t) { (this->*doors(slot).progr)(r, t); });
    connect(reply, &QNetworkReply::finished, this, [this, slot] { (this->*doors(slot).done)(); });
    s.watch->start(transferTimeoutMs, minBytesPerTimeout);
}

bool Downloader::restartFile(int slot) {
    Slot &s = perSlot[slot];
    if (!s.file) {
        fail(slot, QStringLiteral("file closed"));
        return false;
    }
    if (!s.file->resize(0) || !s.file->seek(0)) {
        fail(slot, writeFailure(*s.file));
        return false;
    }
    s.written = 0;
    return true;
}

void Downloader::answer(int slot) {
    Slot &s = perSlot[slot];
    QNetworkReply *reply = s.reply;
    if (!reply)
        return;
    if (s.answered) {
        // A second head for one request: the manager has sent it again on its own after a cut,
        // and the body would start over behind what is already written.
        attemptFailed(
            slot, {s.bodyWanted ? QStringLiteral("cut short") : QStringLiteral("connection reset"),
                   true, QByteArray()});
        return;
    }
    s.answered = true;
    const int status = statusOf(reply);
    // Redirects and errors: their bodies are not the download; handled when finished.
    if (status < 200 || status >= 300)
        return;
    if (status == 206) {
        const auto range = ContentRange::parse(reply->rawHeader("Content-Range"));
        // Only what was asked for: the rest from where the file ends, or else everything.
        if (!range || (s.rangeAsked ? range->first != s.written : !range->isWhole())) {
            fail(slot, QStringLiteral("partial answer"));
            return;
        }
        s.resumable = true;
        s.answerStart = range->first;
        s.expectedEnd = range->last + 1;
    } else {
        // A whole answer to a request for the rest: start the file over.
        if (s.written > 0 && !restartFile(slot))
            return;
        s.resumable =
            reply->rawHeader("Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        s.expectedEnd = length.isValid() ? length.toLongLong() : -1;
    }
    s.contentType = reply->rawHeader("Content-Type").split(';').first().trimmed().toLower();
    s.bodyWanted = true;
}

void Downloader::downloadwrite(int slot) {
    if (perSlot[slot].reply)
        drain(slot);
}

bool Downloader::drain(int slot) {
    Slot &s = perSlot[slot];
    const QByteArray data = s.reply->readAll();
    if (!s.bodyWanted || data.isEmpty())
        return true;
    if (!s.file) {
        fail(slot, QStringLiteral("file closed"));
        return false;
    }
    s.watch->moved(data.size());
    if (s.file->write(data) != data.size()) {
        fail(slot, writeFailure(*s.file));
        return false;
    }
    s.written += data.size();
    return true;
}

void Downloader::downloadprogr(int slot, qint64 bytesRead, qint64 totalBytes) {
    const Slot &s = perSlot[slot];
    if (!s.bodyWanted)
        return;
    // Counted over the whole file, also when this answer resumes it.
    emit(this->*doors(slot).progress)(s.answerStart + bytesRead,
                                      totalBytes < 0 ? -1 : s.answerStart + totalBytes);
}

void Downloader::downloaddone(int slot) {
    Slot &s = perSlot[slot];
    QNetworkReply *reply = s.reply;
    if (!reply)
        return;
    // Whatever arrived with the end; a failure there has already been reported.
    if (!drain(slot))
        return;
    if (reply->error() != QNetworkReply::NoError) {
        attemptFailed(slot, replyFailure(slot));
        return;
    }
    const int status = statusOf(reply);
    if (status >= 300 && status < 400) {
        redirect(slot, reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        return;
    }
    if (!s.bodyWanted) {
        fail(slot, QStringLiteral("HTTP %1").arg(status));
        return;
    }
    if (s.expectedEnd >= 0 && s.written != s.expectedEnd) {
        // More than announced means the file holds something else: the next try starts over.
        if (s.written > s.expectedEnd)
            s.resumable = false;
        attemptFailed(slot, {QStringLiteral("cut short"), true, QByteArray()});
        return;
    }
    complete(slot);
}

Downloader::Failure Downloader::replyFailure(int slot) const {
    const Slot &s = perSlot[slot];
    QNetworkReply *reply = s.reply;
    const int status = statusOf(reply);
    if (status >= 400) {
        const QString phrase =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return {QStringLiteral("HTTP %1 %2").arg(status).arg(phrase).trimmed(),
                RetryPlan::retryableStatus(status), reply->rawHeader("Retry-After")};
    }
    switch (reply->error()) {
    case QNetworkReply::RemoteHostClosedError:
        // Closed before the announced end of the body, or before any answer.
        return {s.bodyWanted ? QStringLiteral("cut short") : QStringLiteral("connection reset"),
                true, QByteArray()};
    case QNetworkReply::TimeoutError:
        return {QStringLiteral("timed out"), true, QByteArray()};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return {reply->errorString(), true, QByteArray()};
    case QNetworkReply::ConnectionRefusedError:
        return {QStringLiteral("connection refused"), false, QByteArray()};
    case QNetworkReply::HostNotFoundError:
        return {QStringLiteral("host not found"), false, QByteArray()};
    default:
        return {reply->errorString(), false, QByteArray()};
    }
}

void Downloader::redirect(int slot, const QUrl &target) {
    Slot &s = perSlot[slot];
    if (target.isEmpty()) {
        fail(slot, QStringLiteral("redirect without a target"));
        return;
    }
    const QUrl next = s.url.resolved(target);
    if (s.redirects >= maxRedirects) {
        fail(slot, QStringLiteral("too many redirects"));
        return;
    }
    if (!mayRedirect(s.url, next)) {
        // A step down from https to http is refused like a foreign scheme.
        fail(slot, mayFetch(next) ? QStringLiteral("refused scheme") : refusal(next));
        return;
    }
    ++s.redirects;
    s.url = next;
    release(slot);
    if (announce(slot))
        send(slot);
}

void Downloader::complete(int slot) {
    Slot &s = perSlot[slot];
    if (!s.file) {
        fail(slot, QStringLiteral("file closed"));
        return;
    }
    if (!s.file->flush()) {
        fail(slot, writeFailure(*s.file));
        return;
    }
    s.file->close();
    release(slot);
    QString why;
    const QString name = PartFile::moveIntoPlace(s.partName, s.finalName, why);
    if (name.isEmpty()) {
        fail(slot, why);
        return;
    }
    s.partCreated = false;
    s.file->setFileName(name);
    s.reason.clear();
    report(slot, savedCode(s.job.cstate));
}

void Downloader::attemptFailed(int slot, const Failure &failure) {
    Slot &s = perSlot[slot];
    release(slot);
    if (!failure.retryable || s.retries >= RetryPlan::maxRetries || !s.file) {
        fail(slot, failure.reason);
        return;
    }
    const int pause =
        retryPlan.pauseMs(s.retries, failure.retryAfter, QDateTime::currentDateTimeUtc());
    ++s.retries;
    s.reason = failure.reason;
    s.phase = Phase::Pausing;
    s.pause.start(pause);
    emit retrying(slot, s.retries, pause);
}

void Downloader::reportLater(int slot) {
    const quint64 tenure = perSlot[slot].tenure;
    QMetaObject::invokeMethod(
        this,
        [this, slot, tenure] {
            // Skipped if the caller has meanwhile freed the slot.
            Slot &s = perSlot[slot];
            if (s.tenure != tenure || s.phase != Phase::Pending)
                return;
            if (s.cancel)
                finishCancelled(slot);
            else
                fail(slot, s.reason);
        },
        Qt::QueuedConnection);
}

void Downloader::release(int slot) {
    Slot &s = perSlot[slot];
    s.watch->stop();
    QNetworkReply *reply = std::exchange(s.reply, nullptr);
    if (!reply)
        return;
    // Nothing the old reply still delivers may reach this slot again.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void Downloader::removePart(int slot) {
    Slot &s = perSlot[slot];
    if (!s.partCreated)
        return;
    if (s.file)
        s.file->close();
    QFile::remove(s.partName);
    s.partCreated = false;
}

void Downloader::fail(int slot, const QString &why) {
    Slot &s = perSlot[slot];
    release(slot);
    s.pause.stop();
    s.reason = why;
    removePart(slot);
    report(slot, int(Stage::Failed));
}

void Downloader::finishCancelled(int slot) {
    Slot &s = perSlot[slot];
    release(slot);
    s.pause.stop();
    s.reason = QStringLiteral("cancelled");
    removePart(slot);
    report(slot, int(Stage::Cancelled));
}

void Downloader::report(int slot, int code) {
    Slot &s = perSlot[slot];
    s.phase = Phase::Reported;
    const Job &j = s.job;
    emit(this->*doors(slot).finit)(this, s.file, j.getvideo, j.docut, j.dokeepvid, j.starttime,
                                   j.endtime, code, slot);
}
