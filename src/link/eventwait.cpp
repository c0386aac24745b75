#include "eventwait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

bool WaitServingEvents(int ms, const std::function<void(QEventLoop&)>& arm) {
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance()) return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may end as much as 5% of the interval early or late.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (arm) arm(loop);
    timer.start(qMax(ms, 0));
    // exec() refuses at once (-1) once the application has been told to quit.
    return loop.exec() >= 0;
}
