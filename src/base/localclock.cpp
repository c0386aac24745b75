#include "localclock.h"

namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> now;
    return now;
}
}  // namespace

QDateTime LocalNow() {
    return source() ? source()() : QDateTime::currentDateTime();
}

void SetLocalClock(std::function<QDateTime()> now) {
    source() = std::move(now);
}
