#include "busypointer.h"

#include <QCursor>
#include <QGuiApplication>

// Without a graphical application (the headless drivers) there is no pointer.
BusyPointer::BusyPointer() : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (active_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer() {
    release();
}

void BusyPointer::release() {
    if (!active_) return;
    active_ = false;
    QGuiApplication::restoreOverrideCursor();
}
