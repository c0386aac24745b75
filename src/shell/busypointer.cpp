/*
 * Pushes Qt's wait cursor for each live BusyPointer and pops it at most once, and ties one such
 * pointer to the database's wait hook.
 */
#include "busypointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <memory>

#include "database.h"

// Without a graphical application (the headless drivers) there is no pointer.
BusyPointer::BusyPointer() : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (active_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer() {
    release();
}

void BusyPointer::release() {
    if (!active_) return;
    // Cleared before restoring, so the destructor after an early release() pops nothing more.
    active_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void ShowBusyPointerWhileDatabaseWaits() {
    auto pointer = std::make_shared<std::unique_ptr<BusyPointer>>();
    SetDatabaseWaitHook([pointer](bool waiting) {
        if (waiting)
            *pointer = std::make_unique<BusyPointer>();
        else
            pointer->reset();
    });
}
