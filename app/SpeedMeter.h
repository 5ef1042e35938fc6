#pragma once

#include <QtGlobal>

#include <deque>

// The speed of a transfer over its last few seconds: a figure over the whole run reacts
// slowly, and one over the first moments overstates what follows.
class SpeedMeter {
public:
    static constexpr qint64 windowMs = 5000;

    // bytes received in all by elapsedMs.
    void add(qint64 elapsedMs, qint64 bytes);
    // Over the samples of the last windowMs, and never over less than a second.
    qint64 bytesPerSecond() const;
    void clear() { samples.clear(); }

private:
    struct Sample {
        qint64 elapsedMs;
        qint64 bytes;
    };
    std::deque<Sample> samples;
};
