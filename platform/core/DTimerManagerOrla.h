// The timer manager of this platform: no timer ever runs, and every operation reports success.
#pragma once

#include "platform/core/ITimerManager.h"

class DTimerManagerOrla : public ITimerManager {
 public:
  // The name is not kept.
  explicit DTimerManagerOrla(const char* name);

  // No timer is started and *timerId is left as it was.
  BrmResult StartTimer(unsigned interval, TimerFunction callback, void* data,
                       unsigned* timerId) override;
  BrmResult StartTimer(unsigned interval, ITimerManagerCallback* callback, void* data,
                       unsigned* timerId) override;
  BrmResult StopTimer(unsigned timerId) override;
  // Always false.
  BrmResult IsActiveTimer(unsigned timerId, bool* active) override;
  virtual ~DTimerManagerOrla();
};
