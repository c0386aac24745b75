/*
 * Runs the framed serial protocol over one module-wide bound port. OpenPort resets the device
 * through the modem lines. Transact sends SOH, the Windows-1254 command and STX, then ReadReply
 * gathers bytes until its deadline and extracts the reply. SetLinkPort must be called before any
 * of them; without a port each returns false or does nothing. The idle callback runs during every
 * wait and may set the shared abort flag, which stops both the read loop and further retries.
 */
#include "link.h"

#include <QtGlobal>
#include <climits>

#include "codepage.h"

namespace {
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr int kAttempts = 3;
constexpr int kPauseAfterExchangeMs = 50;

SerialPort* boundPort = nullptr;
IdleCallback idleCallback;
// Cleared at the start of each Transact and set only through the reference the idle callback
// receives.
bool AbortRequested = false;
Clock* clockOverride = nullptr;

void callIdle(const IdleCallback& callback) {
    if (callback) callback(AbortRequested);
}
}  // namespace

void SetLinkPort(SerialPort* port) {
    boundPort = port;
}
SerialPort* LinkPort() {
    return boundPort;
}
void SetIdleCallback(IdleCallback callback) {
    idleCallback = std::move(callback);
}
const IdleCallback& InstalledIdleCallback() {
    return idleCallback;
}
void SetLinkClock(Clock* clock) {
    clockOverride = clock;
}

Clock& LinkClock() {
    static SteadyClock steady;
    // Built on first call. Only the override's pointer is kept, so a replaced clock must outlive
    // its use.
    return clockOverride ? *clockOverride : steady;
}

bool OpenPort(quint8 number) {
    SerialPort* port = boundPort;
    if (!port) return false;
    Clock& clock = LinkClock();
    // A pseudo-terminal has no modem lines: it opens without the reset pulse.
    auto lineOk = [](SerialPort::LineResult r) { return r != SerialPort::LineResult::Failed; };
    try {
        if (port->isConnected()) port->disconnectPort();
        // For example, number 3 gives "COM3", which the port turns into a device path.
        port->setPortName(QStringLiteral("COM%1").arg(number));
        bool ok = port->connectPort();
        // RTS and DTR are raised together for 10 ms, then dropped, and the device gets 100 ms
        // before the first command.
        ok = ok && lineOk(port->setRts(true)) && lineOk(port->setDtr(true));
        if (ok) {
            clock.sleepMs(10);
            callIdle(idleCallback);
            ok = lineOk(port->setRts(false)) && lineOk(port->setDtr(false));
        }
        if (ok) {
            clock.sleepMs(100);
            callIdle(idleCallback);
            return true;
        }
    } catch (const LinkError&) {
    }
    if (port->isConnected()) port->disconnectPort();
    return false;
}

void SendFrame(const QString& command) {
    if (!boundPort) return;
    // Discards bytes left from an earlier exchange so they cannot be taken for this reply.
    boundPort->clearBuffers();
    boundPort->write(SOH + ToCp1254(command) + STX);
}

bool ExtractFrame(const QByteArray& buffer, QByteArray* text) {
    const qsizetype n = buffer.size();
    if (n < 3) return false;
    const qsizetype p = buffer.indexOf(SOH);
    const qsizetype q = buffer.indexOf(STX);
    // Requires at least one byte between the first SOH and the first STX. For example, SOH 'P' STX
    // gives p 0, q 2 and the text "P".
    if (p < 0 || q < 0 || q <= p + 1) return false;
    // Everything after the first SOH but the last byte, taken as the closing STX.
    if (text) *text = buffer.mid(p + 1, n - 1 - (p + 1));
    return true;
}

bool ReadReply(QString& reply, int timeoutMs, const IdleCallback& callback) {
    SerialPort* port = boundPort;
    if (!port) return false;
    Clock& clock = LinkClock();
    QByteArray buffer;
    const qint64 deadline = clock.nowMs() + timeoutMs;
    // Every wait runs to its deadline; a complete frame does not end it. The
    // port wakes on each arrival of bytes (and serves events while it waits).
    do {
        const qint64 left = deadline - clock.nowMs();
        // The wait is at least 1 ms, so an expired deadline still polls once. The +1 lets the last
        // wait pass the deadline that the loop condition checks with <=.
        port->waitForInput(static_cast<int>(qBound<qint64>(qint64(1), left + 1, qint64(INT_MAX))));
        callIdle(callback);
        const qint64 waiting = port->bytesWaiting();
        if (waiting > 0) buffer += port->read(waiting);
    } while (clock.nowMs() <= deadline && !AbortRequested);

    QByteArray text;
    if (!ExtractFrame(buffer, &text)) return false;
    reply = FromCp1254(text);
    return true;
}

bool Transact(const QString& command, QString& reply, int timeoutMs, const IdleCallback& callback) {
    reply.clear();
    if (!boundPort) return false;
    AbortRequested = false;
    // Up to three sends. Each failed attempt costs a full timeout, so a silent device takes three
    // times timeoutMs plus the pause.
    int attemptsLeft = kAttempts;
    bool ok = false;
    do {
        SendFrame(command);
        ok = ReadReply(reply, timeoutMs, callback);
        --attemptsLeft;
    } while (!ok && attemptsLeft > 0 && !AbortRequested);
    // The pause follows success and failure alike.
    LinkClock().sleepMs(kPauseAfterExchangeMs);
    return ok;
}

QString ZeroPadNumber(quint64 value, int width) {
    // A value wider than width is not cut; callers reduce it first, as the card serial does.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString FixedWidthText(const QString& text, int width) {
    QString out(width, QLatin1Char(' '));
    // Longer text is cut to width; shorter text is padded on the right with spaces.
    const qsizetype n = qMin<qsizetype>(text.size(), width);
    for (qsizetype i = 0; i < n; ++i) out[i] = text[i];
    return out;
}
