#pragma once

#include <QDateTime>
#include <functional>

// The local date and time that stamps card writes, operations and receipts.
// Tests fix it; an empty function restores the system clock.
QDateTime LocalNow();
void SetLocalClock(std::function<QDateTime()> now);
