/*
 * Puts an atomic override in front of the system clock, with 0 meaning none; a failed local-time
 * conversion gives 70, meaning 1970.
 */
#include "cellarium-engine/util/Clock.h"

#include <atomic>

namespace {

std::atomic<time_t> g_fixed{0};

}  // namespace

time_t cel_clock_now() {
  const time_t fixed = g_fixed.load();
  return fixed != 0 ? fixed : time(nullptr);
}

void cel_clock_set_fixed(time_t t) { g_fixed.store(t); }

int cel_clock_current_year() {
  const time_t now = cel_clock_now();
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return 70;
  return local.tm_year;
}
