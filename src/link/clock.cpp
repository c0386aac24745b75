#include "clock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include "eventwait.h"

namespace {
QElapsedTimer& timer() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
}  // namespace

SteadyClock::SteadyClock() : start_(timer().elapsed()) {}

qint64 SteadyClock::nowMs() {
    return timer().elapsed() - start_;
}

void SteadyClock::sleepMs(int ms) {
    if (ms <= 0) {
        QThread::yieldCurrentThread();
        return;
    }
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    WaitServingEvents(ms);
    // Without an event loop (or with the program on its way out) the rest of
    // the pause is slept.
    const qint64 leftNs = deadline.remainingTimeNSecs();
    if (leftNs > 0) QThread::usleep(static_cast<unsigned long>((leftNs + 999) / 1000));
}
