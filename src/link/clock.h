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
