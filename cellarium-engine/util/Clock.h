// The one clock of the engine: NOW, TODAY and the current year of typed dates read it. Tests set a
// fixed time so that what depends on the clock is reproducible.
#pragma once

#include <ctime>

// The current time: the system's, or the time set with cel_clock_set.
std::time_t cel_clock_now();
// Fixes the time the clock answers; cel_clock_reset goes back to the system's clock.
void cel_clock_set(std::time_t fixed);
void cel_clock_reset();
