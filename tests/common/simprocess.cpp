/*
 * Drives the simulator program for tests. start() launches it and waits for its ready line.
 * command() writes one control line and collects output up to an ok or error line. received()
 * picks trace lines out of everything read so far. All reading goes through readLine, which
 * appends each line to log_. That makes log_ the shared record that received() scans from
 * receivedMark_ onward.
 */
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

QString BinPath(const QString& program) {
    return QDir(qEnvironmentVariable("ORVEXA_BIN")).filePath(program);
}

QString SimProcess::readLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Waits in slices bounded by the deadline. It returns a null QString on timeout or once the
    // process has stopped, which command() takes as the end of its output.
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running) return {};
        // Clamped to at least 1 ms so that a remaining time of 0 does not become a zero-length
        // wait.
        process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    log_ << QString::fromUtf8(process_.readLine()).trimmed();
    return log_.last();
}

bool SimProcess::start(const QString& dir, const QStringList& args) {
    log_.clear();
    // A new run starts its trace from the beginning of the fresh log.
    receivedMark_ = 0;
    // Only standard output is read here, so standard error cannot be mistaken for replies.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(BinPath(QStringLiteral("orvexa-loader-sim")),
                   QStringList{QStringLiteral("--dir"), dir} + args);
    if (!process_.waitForStarted(5000)) return false;
    ready_ = readLine(5000);
    // An empty or timed-out first line fails the start.
    return ready_.startsWith(QLatin1String("orvexa-loader-sim: COM"));
}

QStringList SimProcess::command(const QString& line) {
    QStringList out;
    process_.write(line.toUtf8() + '\n');
    for (;;) {
        const QString l = readLine(5000);
        if (l.isNull()) return {};
        out << l;
        // Trace lines printed before the answer stay in out as well as in log_.
        if (l.startsWith(QLatin1String("ok")) || l.startsWith(QLatin1String("error"))) return out;
    }
}

QString SimProcess::shown(const QString& name) {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& l : command(QStringLiteral("show")))
        if (l.startsWith(prefix)) return l.mid(prefix.size());
    return {};
}

int SimProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return process_.exitCode();
    process_.write("quit\n");
    // A simulator that ignores quit for 5 s is killed, and the exit code is then that of the
    // killed process.
    if (!process_.waitForFinished(5000)) kill();
    return process_.exitCode();
}

void SimProcess::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

QStringList SimProcess::received() {
    const qsizetype from = receivedMark_;
    command(QStringLiteral("show"));  // everything printed before its answer has been read
    QStringList frames;
    static const QLatin1String soh("\\x01"), stx("\\x02");
    // Only lines since the previous call are scanned. For example, a line "<word> recv
    // \x01ABC\x02" yields ABC, with the markers being the literal escape texts.
    for (qsizetype i = from; i < log_.size(); ++i) {
        const QStringList parts = log_[i].split(QLatin1Char(' '));
        if (parts.size() < 3 || parts[1] != QLatin1String("recv")) continue;
        // section keeps the frame's own spaces, which the split above would have cut.
        QString frame = log_[i].section(QLatin1Char(' '), 2);
        if (frame.startsWith(soh)) frame.remove(0, soh.size());
        if (frame.endsWith(stx)) frame.chop(stx.size());
        frames << frame;
    }
    receivedMark_ = log_.size();
    return frames;
}

bool WriteSimState(const QString& path, const QByteArray& image, const QByteArray& serial,
                   bool present) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The image goes as hex, so 56 bytes become 112 characters; the serial is written unchanged.
    // The result only reports whether the file opened.
    f.write("present=" + QByteArray(present ? "1" : "0") + "\nserial=" + serial +
            "\nimage=" + image.toHex() + "\n");
    return true;
}
