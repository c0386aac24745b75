#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The simulator program, run for a test: started on a program folder, driven
// through its control commands on standard input.
class SimProcess {
  public:
    ~SimProcess() { stop(); }

    // Starts orvexa-loader-sim --dir `dir` plus `args`; true once it is ready.
    bool start(const QString& dir, const QStringList& args = {});
    // Sends one control command; returns its output lines, the closing
    // "ok ..." or "error: ..." line included (empty when none came).
    QStringList command(const QString& line);
    // Value of a field printed by `show`, e.g. "Kontor".
    QString shown(const QString& name);
    // Commands the device has received since the last call (needs --trace),
    // as the simulator prints them: escaped, without the framing bytes.
    QStringList received();
    // Ends the simulator with "quit"; its exit code.
    int stop();
    void kill();

    QProcess& process() { return process_; }
    QString readyLine() const { return ready_; }

  private:
    QString readLine(int timeoutMs);

    QProcess process_;
    QString ready_;
    QStringList log_;  // every line read, trace lines included
    qsizetype receivedMark_ = 0;
};

// A state file for the simulator holding `image` (56 bytes) and `serial`.
bool WriteSimState(const QString& path, const QByteArray& image, const QByteArray& serial,
                   bool present = true);

QString BinPath(const QString& program);
