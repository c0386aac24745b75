#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "virtualclock.h"
#include "loaderdevice.h"
#include "serialport.h"

// An in-memory port on the virtual clock. Replies come from a LoaderDevice
// unless a test scripts its own responder. Waiting advances the clock.
class FakePort : public SerialPort {
  public:
    using Responder = std::function<QList<LoaderDevice::Reply>(const QByteArray& written)>;

    explicit FakePort(VirtualClock& clock);

    bool isConnected() const override { return open_; }
    void setPortName(const QString& name) override { name_ = name; }
    QString portName() const override { return name_; }
    bool connectPort() override;
    void disconnectPort() override { open_ = false; }
    LineResult setRts(bool on) override { return line(QStringLiteral("RTS"), on); }
    LineResult setDtr(bool on) override { return line(QStringLiteral("DTR"), on); }
    void clearBuffers() override;
    void write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 count) override;
    void waitForInput(int ms) override;
    QString errorText() const override { return {}; }

    LoaderDevice device;
    Responder responder;  // replaces the device when set
    bool opens = true;
    LineResult lines = LineResult::Ok;
    int failAfterWrites = -1;  // the port "is unplugged" after this many writes
    QStringList events;        // "open COM3", "RTS 1", "write <bytes>", "close"...
    QList<QByteArray> written;
    int waits = 0;

  private:
    struct Pending {
        qint64 at;
        QByteArray bytes;
    };
    LineResult line(const QString& which, bool on);
    void deliverDue();

    VirtualClock& clock_;
    QString name_;
    bool open_ = false;
    QByteArray rx_;
    QList<Pending> pending_;
};

// A fake port bound to the link on a virtual clock, for the length of a test.
struct FakeLink {
    FakeLink();
    ~FakeLink();
    VirtualClock clock;
    FakePort port{clock};
};
