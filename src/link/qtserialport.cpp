/*
 * Implements the SerialPort interface on a QSerialPort at 9600 baud, 8 data bits, no parity and
 * one stop bit, turning the COM name into a device path on each connect. A failing data call goes
 * through fail, which records a message, closes the port and throws LinkError; line changes report
 * a LineResult instead. The constructor's error handler and the session counter together close a
 * port whose device vanished, without letting a stale close reach a later connection. Waits serve
 * events when the thread can and otherwise block on the port.
 */
#include "qtserialport.h"

#include <QDeadlineTimer>
#include <QEventLoop>

#include "eventwait.h"
#include "portnames.h"

namespace {
bool isFailure(QSerialPort::SerialPortError e) {
    // TimeoutError only means a wait ran out, so it does not count as a failure.
    return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
}
}  // namespace

QtSerialPort::QtSerialPort() {
    // When the device goes away (adapter unplugged, simulator ended) the port
    // stays readable for ever: each turn of the event loop reads nothing and
    // reports a read error again. Close it at the next turn instead of
    // spinning; the next call on the port fails with that error.
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError e) {
                         if (e != QSerialPort::ReadError && e != QSerialPort::ResourceError) return;
                         // Only the first error of an open session is recorded, so repeated read
                         // errors queue only one close.
                         if (!port_.isOpen() || !lost_.isEmpty()) return;
                         lost_ = port_.errorString();
                         QMetaObject::invokeMethod(
                             &port_,
                             [this, session = session_] {
                                 if (session == session_ && port_.isOpen()) port_.close();
                             },
                             Qt::QueuedConnection);
                     });
}

QtSerialPort::~QtSerialPort() {
    if (port_.isOpen()) port_.close();
}

bool QtSerialPort::isConnected() const {
    return port_.isOpen();
}

void QtSerialPort::setPortName(const QString& name) {
    name_ = name;
}

bool QtSerialPort::connectPort() {
    error_.clear();
    lost_.clear();
    ++session_;
    port_.setPortName(PortDevicePath(name_));
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        error_ = QStringLiteral("%1: %2").arg(name_, port_.errorString());
        // Clearing the error lets the next open start without this failure still showing in
        // error().
        port_.clearError();
        return false;
    }
    return true;
}

void QtSerialPort::disconnectPort() {
    if (port_.isOpen()) port_.close();
    port_.clearError();
    lost_.clear();
}

SerialPort::LineResult QtSerialPort::lineResult(bool ok) {
    if (ok) return LineResult::Ok;
    const auto err = port_.error();
    port_.clearError();
    // A pseudo-terminal has no modem lines, and OpenPort treats this result as success.
    if (err == QSerialPort::UnsupportedOperationError) return LineResult::NoModemLines;
    error_ = QStringLiteral("%1: %2").arg(name_, port_.errorString());
    return LineResult::Failed;
}

SerialPort::LineResult QtSerialPort::setRts(bool on) {
    return lineResult(port_.setRequestToSend(on));
}

SerialPort::LineResult QtSerialPort::setDtr(bool on) {
    return lineResult(port_.setDataTerminalReady(on));
}

void QtSerialPort::fail(const char* what) {
    // The cause is the live error while the port is open, else the error recorded when the device
    // vanished, else a plain not-open note.
    const QString cause = port_.isOpen()    ? port_.errorString()
                          : lost_.isEmpty() ? QStringLiteral("the port is not open")
                                            : lost_;
    error_ = QStringLiteral("Serial port %1: %2 failed: %3").arg(name_, QLatin1String(what), cause);
    // A port whose device went away keeps reporting errors: close it.
    if (port_.isOpen()) port_.close();
    port_.clearError();
    throw LinkError(error_.toStdString());
}

void QtSerialPort::clearBuffers() {
    if (!port_.isOpen() || !port_.clear()) fail("clearing the buffers");
}

void QtSerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen() || port_.write(bytes) < 0) fail("writing");
    // flush pushes the buffered bytes out now, and the second check catches any error it raises.
    port_.flush();
    if (port_.error() != QSerialPort::NoError) fail("writing");
}

qint64 QtSerialPort::bytesWaiting() {
    if (!port_.isOpen()) fail("reading");
    return port_.bytesAvailable();
}

QByteArray QtSerialPort::read(qint64 count) {
    if (!port_.isOpen()) fail("reading");
    return port_.read(count);
}

bool QtSerialPort::failed() const {
    return !port_.isOpen() || isFailure(port_.error());
}

void QtSerialPort::waitForInput(int ms) {
    if (failed()) fail("reading");
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    // The local loop ends on new data, on the port closing (as the queued close from the error
    // handler does) or on a real error; otherwise it ends after ms.
    const bool waited = WaitServingEvents(ms, [this](QEventLoop& loop) {
        QObject::connect(&port_, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&port_, &QSerialPort::aboutToClose, &loop, &QEventLoop::quit);
        QObject::connect(&port_, &QSerialPort::errorOccurred, &loop,
                         [&loop](QSerialPort::SerialPortError e) {
                             if (isFailure(e)) loop.quit();
                         });
    });
    if (!waited) {
        // Without an event loop, the remaining time, possibly zero, is spent blocking instead.
        waitForInputBlocking(static_cast<int>(deadline.remainingTime()));
        return;
    }
    // A closed port or a real error after the wait throws. A timeout returns quietly so the caller
    // can read what arrived.
    if (failed()) fail("reading");
}

void QtSerialPort::waitForInputBlocking(int ms) {
    if (failed()) fail("reading");
    if (port_.waitForReadyRead(ms)) return;
    // A timed-out waitForReadyRead sets TimeoutError, and clearing it returns the port to NoError
    // before the next call.
    if (port_.error() == QSerialPort::TimeoutError) {
        port_.clearError();
        return;
    }
    if (failed()) fail("reading");
}
