#pragma once

#include <QDateTime>
#include <QString>

#include "cardtypes.h"

// The device's five commands; each is one Transact with its own time-out.
constexpr int kPingTimeoutMs = 75;
constexpr int kCheckTimeoutMs = 200;
constexpr int kReadTimeoutMs = 2000;
constexpr int kWriteTimeoutMs = 6000;
constexpr int kSerialTimeoutMs = 100;

// The time-outs the commands use: the device's own unless a test or a
// benchmark sets shorter ones to run many exchanges against a simulated device.
struct TDeviceTimeouts {
    int ping = kPingTimeoutMs;
    int check = kCheckTimeoutMs;
    int read = kReadTimeoutMs;
    int write = kWriteTimeoutMs;
    int serial = kSerialTimeoutMs;
};
void SetDeviceTimeouts(const TDeviceTimeouts& timeouts);
const TDeviceTimeouts& DeviceTimeouts();

bool PingDevice();
// 1: a card lies on the device, 2: no card, 0: any other reply or none.
int CheckCard();
bool ReadCard(TRFIDPARAM& card, const QString& expectedImage = QString());
bool WriteCard(TRFIDPARAM& card);
// The same write stamped with `stamp` (to the minute) instead of the clock's
// time: a caller that records the write beforehand knows what the card will
// carry.
bool WriteCard(TRFIDPARAM& card, const QDateTime& stamp);
bool ReadCardSerial(TCardSerial& serial);
