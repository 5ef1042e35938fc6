#ifndef CLIPWREN_TRANSFERCLOCK_H
#define CLIPWREN_TRANSFERCLOCK_H

#include <QObject>

// A beat that transfer watches check on in place of their own timers, for a caller that
// drives their time itself: each tick stands for a quarter of a watch's window.
class TransferClock : public QObject {
    Q_OBJECT

public:
    void tick() { emit ticked(); }

signals:
    void ticked();
};

#endif
