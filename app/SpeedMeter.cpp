#include "SpeedMeter.h"

void SpeedMeter::add(qint64 elapsedMs, qint64 bytes) {
    if (samples.empty())
        samples.push_back({0, 0});
    samples.push_back({elapsedMs, bytes});
    // Keep one sample at or before the window's start, so the window is always spanned.
    while (samples.size() > 2 && samples[1].elapsedMs <= elapsedMs - windowMs)
        samples.pop_front();
}

qint64 SpeedMeter::bytesPerSecond() const {
    if (samples.size() < 2)
        return 0;
    const Sample &first = samples.front();
    const Sample &last = samples.back();
    const qint64 spanMs = qMax<qint64>(last.elapsedMs - first.elapsedMs, 1000);
    return qMax<qint64>(last.bytes - first.bytes, 0) * 1000 / spanMs;
}
