#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A failure of the port during an exchange (device unplugged, port not open).
// It ends the exchange and reaches the command, which shows its text.
class LinkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the serial link needs of a serial port. The real one wraps QSerialPort;
// tests use an in-memory device.
class SerialPort {
  public:
    enum class LineResult { Ok, NoModemLines, Failed };

    virtual ~SerialPort() = default;
    virtual bool isConnected() const = 0;
    virtual void setPortName(const QString& name) = 0;
    virtual QString portName() const = 0;
    // Opens at 9600 8N1, no flow control. False when the port cannot be opened.
    virtual bool connectPort() = 0;
    virtual void disconnectPort() = 0;
    virtual LineResult setRts(bool on) = 0;
    virtual LineResult setDtr(bool on) = 0;
    // The following throw LinkError when the port reports an error.
    virtual void clearBuffers() = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual qint64 bytesWaiting() = 0;
    virtual QByteArray read(qint64 count) = 0;
    // Blocks at most `ms` milliseconds or until new bytes arrive.
    virtual void waitForInput(int ms) = 0;
    // Text of the last failure to open or to set a line, for messages.
    virtual QString errorText() const = 0;
};
