#pragma once

#include <functional>

class QEventLoop;

// Waits up to `ms` milliseconds in a local event loop that serves every event
// meanwhile (windows, timers, other ports) and ends on a precise timer, or
// earlier when something quits the loop: `arm` connects the signals that
// should. False when this thread cannot run an event loop (no event
// dispatcher, or the application is on its way out); then nothing was waited.
bool WaitServingEvents(int ms, const std::function<void(QEventLoop&)>& arm = {});
