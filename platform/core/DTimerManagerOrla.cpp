#include "platform/core/DTimerManagerOrla.h"

DTimerManagerOrla::DTimerManagerOrla(const char*) {}

DTimerManagerOrla::~DTimerManagerOrla() = default;

BrmResult DTimerManagerOrla::StartTimer(unsigned, TimerFunction, void*, unsigned*) {
  return NO_ERROR;
}

BrmResult DTimerManagerOrla::StartTimer(unsigned, ITimerManagerCallback*, void*, unsigned*) {
  return NO_ERROR;
}

BrmResult DTimerManagerOrla::StopTimer(unsigned) { return NO_ERROR; }

BrmResult DTimerManagerOrla::IsActiveTimer(unsigned, bool* active) {
  if (active == nullptr) return timerErrInvalidParam;
  *active = false;
  return NO_ERROR;
}
