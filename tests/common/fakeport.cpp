/*
 * Simulates a serial port in memory on a virtual clock. write records the bytes and queues each
 * reply, from the responder or else the LoaderDevice, with the time it falls due. deliverDue moves
 * replies that are due into the receive buffer, and bytesWaiting and waitForInput both call it.
 * FakeLink opens the port and installs it and its clock as the link's for its lifetime, then
 * clears them when it is destroyed.
 */
#include "fakeport.h"

#include "link.h"

FakePort::FakePort(VirtualClock& clock) : clock_(clock) {}

bool FakePort::connectPort() {
    events << QStringLiteral("open %1").arg(name_);
    // Setting opens to false makes connecting fail, and every later check of open_ then throws.
    open_ = opens;
    return open_;
}

SerialPort::LineResult FakePort::line(const QString& which, bool on) {
    events << QStringLiteral("%1 %2").arg(which).arg(on ? 1 : 0);
    return lines;
}

void FakePort::clearBuffers() {
    if (!open_) throw LinkError("port not open");
    rx_.clear();
}

void FakePort::write(const QByteArray& bytes) {
    if (!open_) throw LinkError("port not open");
    // A value of -1 never fails. With 2, two writes go through and the third throws.
    if (failAfterWrites == 0) throw LinkError("device unplugged");
    if (failAfterWrites > 0) --failAfterWrites;
    written << bytes;
    const auto replies = responder ? responder(bytes) : device.receive(bytes);
    for (const auto& r : replies) pending_.append({clock_.nowMs() + r.delayMs, r.bytes});
}

void FakePort::deliverDue() {
    // The index moves on only when nothing was removed, so no entry is skipped.
    for (qsizetype i = 0; i < pending_.size();) {
        if (pending_[i].at <= clock_.nowMs()) {
            rx_ += pending_[i].bytes;
            pending_.removeAt(i);
        } else {
            ++i;
        }
    }
}

qint64 FakePort::bytesWaiting() {
    if (!open_) throw LinkError("port not open");
    // A device that died in the exchange leaves a port that only fails.
    if (device.died()) throw LinkError("device gone");
    deliverDue();
    return rx_.size();
}

// Sees only bytes that bytesWaiting or waitForInput have already delivered.
QByteArray FakePort::read(qint64 count) {
    QByteArray out = rx_.left(count);
    rx_.remove(0, count);
    return out;
}

void FakePort::waitForInput(int ms) {
    ++waits;
    // Stops at the earliest reply due inside the wait. At time 0 a 100 ms wait with replies due at
    // 30 and 200 moves the clock to 30 and delivers only the first.
    qint64 until = clock_.nowMs() + ms;
    for (const auto& p : pending_)
        if (p.at > clock_.nowMs() && p.at < until) until = p.at;
    clock_.advance(until - clock_.nowMs());
    deliverDue();
}

FakeLink::FakeLink() {
    port.connectPort();
    SetLinkClock(&clock);
    SetLinkPort(&port);
    SetIdleCallback({});
}

FakeLink::~FakeLink() {
    SetLinkPort(nullptr);
    SetLinkClock(nullptr);
    SetIdleCallback({});
}
