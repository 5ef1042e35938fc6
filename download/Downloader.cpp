#include "Downloader.h"

#include <QNetworkRequest>
#include <QPointer>
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QHttp1Configuration>
#endif

namespace {

const qint64 readBufferBytes = 1024 * 1024;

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

QString networkFailure(QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("HTTP %1 %2")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
            .trimmed();
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("timed out");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection reset");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    default:
        return reply->errorString();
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
    // Redirects are followed here, not by the manager, so that every hop is checked and a
    // redirected download keeps its slot.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Downloader::~Downloader() {
    // Downloads still in flight end without a report. Their replies must not report into a
    // half-destroyed object, and what they wrote is removed, so that a partial video never
    // lies on disk under its final name as if it were complete.
    for (int slot = 0; slot < slotCount; ++slot) {
        if (replies[slot]) {
            release(slot);
            if (files[slot])
                files[slot]->remove();
        }
    }
}

bool Downloader::startDownload(QUrl url, QFile *localfile, bool getvideo, bool docut,
                               bool dokeepvid, int starttime, int endtime, int cstate) {
    if (running >= maxdownloads || !localfile || !localfile->open(QIODevice::WriteOnly))
        return false;
    int i = 0;
    while (busy[i])
        ++i;
    urls[i] = url;
    files[i] = localfile;
    cancel[i] = false;
    this->getvideo[i] = getvideo;
    this->docut[i] = docut;
    this->dokeepvid[i] = dokeepvid;
    this->starttime[i] = starttime;
    this->endtime[i] = endtime;
    this->cstate[i] = cstate;
    redirects[i] = 0;
    reasons[i].clear();
    ++running;
    busy[i] = true;
    emit criticaldone(localfile->fileName(), i);
    send(i);
    return true;
}

void Downloader::freeslot(int slot) {
    if (slot < 0 || slot >= slotCount || !busy[slot])
        return;
    --running;
    busy[slot] = false;
}

QString Downloader::reason(int slot) const {
    return slot >= 0 && slot < slotCount ? reasons[slot] : QString();
}

void Downloader::setTransferTimeout(int ms) {
    transferTimeoutMs = ms;
}

bool Downloader::mayFetch(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

bool Downloader::mayRedirect(const QUrl &from, const QUrl &to) {
    return mayFetch(to) && !(from.scheme().toLower() == "https" && to.scheme().toLower() == "http");
}

void Downloader::cancelslot(int slot) {
    if (slot < 0 || slot >= slotCount || !busy[slot])
        return;
    cancel[slot] = true;
    cancelDownload(slot);
}

void Downloader::cancelDownload(int slot) {
    if (running > 0 && replies[slot]) {
        cancel[slot] = true;
        // Finishes the reply at once; downloaddone reports the cancellation.
        replies[slot]->abort();
    }
}

void Downloader::send(int slot) {
    // A cancel requested from the criticaldone receiver, or a URL we refuse: the report still
    // comes from the event loop, after the caller has set up its entry.
    if (cancel[slot] || !mayFetch(urls[slot])) {
        reportLater(slot);
        return;
    }
    QNetworkRequest request(urls[slot]);
    request.setTransferTimeout(transferTimeoutMs);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Lets all ten slots talk to one host at once instead of six.
    QHttp1Configuration http1;
    http1.setNumberOfConnectionsPerHost(slotCount);
    request.setHttp1Configuration(http1);
#endif
    QNetworkReply *reply = manager.get(request);
    // Without a bound the network thread outruns the disk and holds whole bodies in memory.
    reply->setReadBufferSize(readBufferBytes);
    replies[slot] = reply;
    const Doors &d = doors(slot);
    connect(reply, &QNetworkReply::finished, this, d.done, Qt::UniqueConnection);
    connect(reply, &QNetworkReply::readyRead, this, d.write, Qt::UniqueConnection);
    connect(reply, &QNetworkReply::downloadProgress, this, d.progr, Qt::UniqueConnection);
}

void Downloader::reportLater(int slot) {
    const QPointer<QFile> file = files[slot];
    QMetaObject::invokeMethod(
        this,
        [this, slot, file] {
            // Skipped if the caller has meanwhile freed the slot or deleted its file.
            if (!file || files[slot] != file.data() || !busy[slot] || replies[slot])
                return;
            if (cancel[slot]) {
                cstate[slot] = 4;
                discard(slot, 4, QStringLiteral("cancelled"));
            } else {
                discard(slot, -1, refusal(urls[slot]));
            }
        },
        Qt::QueuedConnection);
}

void Downloader::downloadwrite(int slot) {
    const QByteArray data = replies[slot]->readAll();
    if (files[slot]->write(data) != data.size())
        discard(slot, -1, writeFailure(*files[slot]));
}

void Downloader::downloadprogr(int slot, qint64 bytesRead, qint64 totalBytes) {
    emit(this->*doors(slot).progress)(bytesRead, totalBytes);
}

void Downloader::downloaddone(int slot) {
    if (cancel[slot]) {
        cstate[slot] = 4;
        discard(slot, 4, QStringLiteral("cancelled"));
        return;
    }
    QNetworkReply *reply = replies[slot];
    const bool written = files[slot]->flush();
    if (!written) {
        discard(slot, -1, writeFailure(*files[slot]));
        return;
    }
    files[slot]->close();
    if (reply->error() != QNetworkReply::NoError) {
        discard(slot, -1, networkFailure(reply));
        return;
    }
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty()) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            // A redirect status without a Location: the file holds no download.
            discard(slot, -1, QStringLiteral("redirect without a target"));
            return;
        }
        release(slot);
        report(slot, ++cstate[slot]);
        return;
    }
    const QUrl next = urls[slot].resolved(target);
    if (redirects[slot] >= maxRedirects) {
        discard(slot, -1, QStringLiteral("too many redirects"));
        return;
    }
    if (!mayRedirect(urls[slot], next)) {
        // A step down from https to http is refused like a foreign scheme.
        discard(slot, -1, mayFetch(next) ? QStringLiteral("refused scheme") : refusal(next));
        return;
    }
    ++redirects[slot];
    urls[slot] = next;
    // The file holds the redirect response's body; the restart begins it afresh.
    files[slot]->remove();
    release(slot);
    if (!files[slot]->open(QIODevice::WriteOnly)) {
        reasons[slot] = files[slot]->errorString();
        report(slot, -1);
        return;
    }
    emit criticaldone(files[slot]->fileName(), slot);
    send(slot);
}

void Downloader::release(int slot) {
    QNetworkReply *reply = replies[slot];
    if (!reply)
        return;
    replies[slot] = nullptr;
    // Nothing the old reply still delivers may reach this slot again.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void Downloader::discard(int slot, int code, const QString &why) {
    reasons[slot] = why;
    files[slot]->remove();
    release(slot);
    report(slot, code);
}

void Downloader::report(int slot, int code) {
    emit(this->*doors(slot).finit)(this, files[slot], getvideo[slot], docut[slot], dokeepvid[slot],
                                   starttime[slot], endtime[slot], code, slot);
}
