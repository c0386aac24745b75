#pragma once

#include <QString>

// A pseudo-terminal whose slave side stands in for the device's serial port.
// A slave descriptor stays open for the whole run, so the master never sees
// a hang-up (EIO) when the host closes the port.
class PseudoTerminal {
  public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { close(); }

    bool open(QString* error);
    void close();
    int master() const { return master_; }
    QString slavePath() const { return slavePath_; }
    // Writes all of `bytes` to the host; false when the line would not take them.
    bool write(const QByteArray& bytes);

  private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};
