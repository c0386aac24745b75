#pragma once

#include <QtGlobal>

// Monotonic millisecond clock with sleep. Tests replace it with a virtual one.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

// The real clock. Its sleeps serve the thread's events (the windows stay
// alive during the device's pauses); without an event loop they block.
// sleepMs(0) only yields.
class SteadyClock : public Clock {
  public:
    SteadyClock();
    qint64 nowMs() override;
    void sleepMs(int ms) override;

  private:
    qint64 start_;
};
