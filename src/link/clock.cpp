#include "clock.h"

#include <QElapsedTimer>
#include <QThread>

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
    if (ms <= 0)
        QThread::yieldCurrentThread();
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}
