#pragma once

#include "clock.h"

// Time advances only when someone sleeps (or a test advances it).
class VirtualClock : public Clock {
  public:
    qint64 nowMs() override { return now_; }
    void sleepMs(int ms) override { now_ += ms; }
    void advance(qint64 ms) { now_ += ms; }

  private:
    qint64 now_ = 0;
};
