#pragma once

#include <QDateTime>
#include <functional>

// The local date and time that stamps card writes, operations and receipts.
// Tests fix it; an empty function restores the system clock.
QDateTime LocalNow();
void SetLocalClock(std::function<QDateTime()> now);

// A date and time in the user's short date and long time format (without a
// time zone: the program keeps local time); the time is left out at exactly
// midnight when `dropMidnight`.
QString DateTimeText(const QDateTime& when, bool dropMidnight);
