#include "cellarium-engine/util/Clock.h"

namespace {

bool g_fixed = false;
std::time_t g_time = 0;

}  // namespace

std::time_t cel_clock_now() {
  return g_fixed ? g_time : std::time(nullptr);
}

void cel_clock_set(std::time_t fixed) {
  g_fixed = true;
  g_time = fixed;
}

void cel_clock_reset() {
  g_fixed = false;
}
