#pragma once

#include <QString>
#include <functional>

#include "cardtypes.h"

// What the device is doing, for the status line of a card window.
enum class DeviceStep {
    Idle,
    Opening,
    LookingForDevice,
    LookingForCard,
    Reading,
    Writing,
    Checking
};

// How a card command's use of the device failed.
enum class DeviceFailure {
    None,
    PortNotOpened,     // the port does not open (6)
    NoDevice,          // the device does not answer (1)
    NoCard,            // no card on the device (2)
    SerialUnreadable,  // the card serial cannot be read (7)
    CardUnreadable,    // the card cannot be read (8, 3)
    WriteFailed,       // the write was refused or reads back otherwise (5)
    DeviceLost,        // the port failed in the middle of an exchange
};

// One card command's use of the card loader: opens the port, finds the device
// and the card, reads and writes, and closes the port on every way out (also
// when an exception leaves the command). Each step is reported to the
// listener; Idle when the port is closed.
class TCardSession {
  public:
    using StepListener = std::function<void(DeviceStep)>;
    explicit TCardSession(quint8 portNumber, StepListener onStep = {});
    ~TCardSession();
    TCardSession(const TCardSession&) = delete;
    TCardSession& operator=(const TCardSession&) = delete;

    // OpenDevice, then FindCard.
    DeviceFailure Open();
    // OpenPort and PingDevice.
    DeviceFailure OpenDevice();
    // CheckCard must give 1.
    DeviceFailure FindCard();
    DeviceFailure ReadSerial(TCardSerial& serial);
    // The card into `card` (all zero when it fails). `checking` reports the
    // step as a check of what was written.
    DeviceFailure Read(TRFIDPARAM& card, bool checking = false);
    // A verified write; on success `card` holds what was read back. The card
    // is stamped with `stamp` (to the minute), or the clock's time when it is
    // invalid.
    DeviceFailure Write(TRFIDPARAM& card, const QDateTime& stamp = QDateTime());
    void Close();

    // The port's own words when the device was lost.
    QString lostReason() const { return lostReason_; }
    // "COM" and the port number, as the clerk knows the port.
    QString portName() const { return QStringLiteral("COM%1").arg(port_); }

  private:
    DeviceFailure run(DeviceStep step, const std::function<DeviceFailure()>& work);
    void report(DeviceStep step);

    quint8 port_;
    StepListener onStep_;
    bool open_ = false;
    QString lostReason_;
};

// The text-table keys of a window's device messages.
struct TDeviceMessageKeys {
    const char* portNotOpened;
    const char* noDevice;
    const char* noCard;
    const char* serialUnreadable;
    const char* cardUnreadable;
    const char* writeFailed;
    const char* deviceLost;
    const char* key(DeviceFailure f) const;
};
// The loading form's keys (TYukleForm).
extern const TDeviceMessageKeys kLoadingFormDeviceKeys;
// The card reading view's keys (TOkuForm).
extern const TDeviceMessageKeys kReadingViewDeviceKeys;

// The key of a device step's status text (both card windows), empty for Idle.
QString DeviceStepKey(DeviceStep step);
