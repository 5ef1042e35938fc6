/*
 * Keeps the byte count seen at each check in a sliding window, judging transfer speed without
 * timing each read. Once more than checksPerWindow samples are held, the first and last span one
 * full window. Too little movement between them stops the watch and gives one verdict. Checks come
 * from its own timer or from a shared clock's ticks.
 */
#include "TransferWatch.h"

TransferWatch::TransferWatch(Handler onVerdict) : onVerdict(std::move(onVerdict)) {
    connect(&tick, &QTimer::timeout, this, &TransferWatch::check);
}

void TransferWatch::start(int windowMs, qint64 minBytes, TransferClock *clock) {
    stop();
    this->minBytes = minBytes;
    total = 0;
    // The starting zero stands for the count at start(), so a request that never sends a byte
    // still reaches a verdict after four checks.
    samples.assign(1, 0);
    if (clock)
        clockTicks = connect(clock, &TransferClock::ticked, this, &TransferWatch::check);
    else
        tick.start(qMax(1, windowMs / checksPerWindow));
}

void TransferWatch::moved(qint64 bytes) {
    total += bytes;
}

void TransferWatch::stop() {
    tick.stop();
    disconnect(clockTicks);
}

void TransferWatch::check() {
    samples.push_back(total);
    // With checksPerWindow 4, a verdict needs five samples: the zero from start() and four checks.
    // Together they span one full window.
    if (samples.size() <= checksPerWindow)
        return;
    const qint64 moved = samples.back() - samples.front();
    // Nothing since the window's first check: a stall after a few bytes, not a crawl.
    const bool stalled = samples.back() == samples[1];
    samples.pop_front();
    if (moved >= minBytes)
        return;
    // Stopped before the handler runs, so no further check can give a second verdict.
    stop();
    onVerdict(stalled ? Verdict::TimedOut : Verdict::TooSlow);
}
