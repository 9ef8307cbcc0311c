// Timers that the word-processing and presentation engines give their models.
#pragma once

#include "platform/core/ResultCodes.h"

class ITimerManagerCallback {
 public:
  virtual void OnTimer(unsigned timerId, void* data) = 0;

 protected:
  ~ITimerManagerCallback() = default;
};

class ITimerManager {
 public:
  using TimerFunction = void (*)(unsigned timerId, void* data);

  virtual BrmResult StartTimer(unsigned interval, TimerFunction callback, void* data,
                               unsigned* timerId) = 0;
  virtual BrmResult StartTimer(unsigned interval, ITimerManagerCallback* callback, void* data,
                               unsigned* timerId) = 0;
  virtual BrmResult StopTimer(unsigned timerId) = 0;
  virtual BrmResult IsActiveTimer(unsigned timerId, bool* active) = 0;

 protected:
  ~ITimerManager() = default;
};
