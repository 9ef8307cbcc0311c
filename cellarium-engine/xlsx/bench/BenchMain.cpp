// The one entry point of this folder's benchmark program, whose files each register their own.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
