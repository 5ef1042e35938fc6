#ifndef CLIPWREN_TRANSFERWATCH_H
#define CLIPWREN_TRANSFERWATCH_H

#include "TransferClock.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

// Watches one transfer for a stall or a crawl: over any span of the window, fewer than
// minBytes moved. Time counts from start(), so a request that never answers is caught too.
class TransferWatch : public QObject {
    Q_OBJECT

public:
    enum class Verdict {
        TimedOut, // too little, and nothing at all for most of the window
        TooSlow,  // too little, but still moving
    };
    using Handler = std::function<void(Verdict)>;

    static constexpr int checksPerWindow = 4;

    explicit TransferWatch(Handler onVerdict);

    // Checks every quarter of windowMs, or at each tick of clock when one is given.
    void start(int windowMs, qint64 minBytes, TransferClock *clock = nullptr);
    void moved(qint64 bytes);
    void stop();

private:
    void check();

    Handler onVerdict;
    QTimer tick;
    QMetaObject::Connection clockTicks;
    qint64 minBytes = 0;
    qint64 total = 0;
    std::deque<qint64> samples; // total at each tick, the last window's worth
};

#endif
