#pragma once

#include <QString>
#include <functional>

#include "clock.h"
#include "serialport.h"

// The framed exchange with the card loader device. Module-level state: one
// bound port, one idle callback, one abort flag. Not re-entrant.

using IdleCallback = std::function<void(bool& abort)>;

void SetLinkPort(SerialPort* port);
SerialPort* LinkPort();
void SetIdleCallback(IdleCallback callback);
const IdleCallback& InstalledIdleCallback();
// Replaces the clock behind sleeps and deadlines; nullptr restores the real one.
void SetLinkClock(Clock* clock);
Clock& LinkClock();

bool OpenPort(quint8 number);
void SendFrame(const QString& command);
bool ReadReply(QString& reply, int timeoutMs, const IdleCallback& callback);
bool Transact(const QString& command, QString& reply, int timeoutMs, const IdleCallback& callback);

// Frame test on the bytes collected so far; on success `text` is the reply.
bool ExtractFrame(const QByteArray& buffer, QByteArray* text);

QString ZeroPadNumber(quint64 value, int width);
QString FixedWidthText(const QString& text, int width);
