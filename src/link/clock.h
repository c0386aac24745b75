#pragma once

#include <QtGlobal>

// Monotonic millisecond clock with sleep. Tests replace it with a virtual one.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

class SteadyClock : public Clock {
  public:
    SteadyClock();
    qint64 nowMs() override;
    void sleepMs(int ms) override;

  private:
    qint64 start_;
};

// Time advances only when someone sleeps (or a test advances it).
class VirtualClock : public Clock {
  public:
    qint64 nowMs() override { return now_; }
    void sleepMs(int ms) override { now_ += ms; }
    void advance(qint64 ms) { now_ += ms; }

  private:
    qint64 now_ = 0;
};
