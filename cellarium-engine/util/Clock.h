// The engine's one clock. Everything that asks for "now" (the year a typed day and month fall
// in, and the date functions) reads it here, so tests can fix the time.
#pragma once

#include <ctime>

// The current time: the fixed one when set, else the system's.
time_t cel_clock_now();
// Fixes the time that cel_clock_now reports; 0 returns to the system clock.
void cel_clock_set_fixed(time_t t);
// The current local year, as years since 1900.
int cel_clock_current_year();
