#include "busypointer.h"

#include <QCursor>
#include <QGuiApplication>

BusyPointer::BusyPointer() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer() {
    release();
}

void BusyPointer::release() {
    if (!active_) return;
    active_ = false;
    QGuiApplication::restoreOverrideCursor();
}
