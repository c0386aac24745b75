#pragma once

#include <QSerialPort>

#include "serialport.h"

// The real port: QSerialPort, "COM<n>" resolved to a device by PortDevicePath.
// waitForInput serves the thread's events while it waits.
class QtSerialPort : public SerialPort {
  public:
    QtSerialPort();
    ~QtSerialPort() override;
    bool isConnected() const override;
    void setPortName(const QString& name) override;
    QString portName() const override { return name_; }
    bool connectPort() override;
    void disconnectPort() override;
    LineResult setRts(bool on) override;
    LineResult setDtr(bool on) override;
    void clearBuffers() override;
    void write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 count) override;
    void waitForInput(int ms) override;
    QString errorText() const override { return error_; }
    // The wait of waitForInput without an event loop: blocks in the port,
    // serving no events.
    void waitForInputBlocking(int ms);

  private:
    LineResult lineResult(bool ok);
    bool failed() const;
    [[noreturn]] void fail(const char* what);

    QSerialPort port_;
    QString name_;
    QString error_;
    QString lost_;         // why the port was closed behind the caller's back
    quint64 session_ = 0;  // counts the openings
};
