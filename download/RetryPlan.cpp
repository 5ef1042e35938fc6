/*
 * Decides which HTTP statuses deserve another attempt and how long to wait first: the doubling
 * backoff or the server's Retry-After, whichever is longer, never past the longest pause.
 */
#include "RetryPlan.h"

#include <QLocale>

#include <algorithm>

namespace {

// Milliseconds the Retry-After value asks for; -1 when it says nothing usable.
qint64 askedMs(const QByteArray &retryAfter, const QDateTime &now) {
    const QByteArray value = retryAfter.trimmed();
    if (value.isEmpty())
        return -1;
    bool isNumber = false;
    const qint64 seconds = value.toLongLong(&isNumber);
    if (isNumber)
        return seconds < 0 ? -1 : std::min<qint64>(seconds, 24 * 3600) * 1000;
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(value),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!when.isValid())
        return -1;
    // The format names GMT literally, so the parsed time must be marked UTC.
    when.setTimeSpec(Qt::UTC);
    return std::max<qint64>(now.msecsTo(when), 0);
}

} // namespace

bool RetryPlan::retryableStatus(int status) {
    return status >= 500 || status == 408 || status == 429;
}

int RetryPlan::pauseMs(int retriesDone, const QByteArray &retryAfter, const QDateTime &now) const {
    // The shift is clamped to 0..16; a first pause of 500 ms after 2 retries gives 2000 ms.
    const qint64 backoff = qint64(firstPauseMs) << std::clamp(retriesDone, 0, 16);
    const qint64 pause = std::max(backoff, askedMs(retryAfter, now));
    return int(std::min<qint64>(pause, longestPauseMs));
}
