#ifndef CLIPWREN_RETRYPLAN_H
#define CLIPWREN_RETRYPLAN_H

#include <QByteArray>
#include <QDateTime>

// When a failed transfer is tried again: up to three more times in a row without progress,
// after pauses that double from the first one, or after what the server's Retry-After asks, within
// a longest pause.
class RetryPlan {
public:
    static constexpr int maxRetries = 3;

    RetryPlan(int firstPauseMs, int longestPauseMs)
        : firstPauseMs(firstPauseMs), longestPauseMs(longestPauseMs) {}

    // Server-side trouble that may pass: 5xx, 408 Request Timeout, 429 Too Many Requests.
    static bool retryableStatus(int status);

    // The pause before retry number retriesDone + 1. retryAfter is the header's value
    // (seconds or an HTTP date), empty when the server sent none.
    int pauseMs(int retriesDone, const QByteArray &retryAfter, const QDateTime &now) const;

private:
    int firstPauseMs;
    int longestPauseMs;
};

#endif
