#include "framework/tiles/FirstTileProbe.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <ctime>

bool FirstTileProbe::armed() {
  static const bool set = !qEnvironmentVariableIsEmpty("OFFICINA_FIRST_TILE_PROBE");
  return set;
}

namespace {

bool firstTileProbeAwaitsLayout() {
  static const bool layout = qEnvironmentVariable("OFFICINA_FIRST_TILE_PROBE") == "layout";
  return layout;
}

// Writes the moment after the words; ends the program when asked to.
void firstTileProbeReport(const char* words, bool quit) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "%s %lld\n", words, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stderr);
  // Queued: the paint or layout step in progress finishes before the event loop ends.
  if (quit) QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace

void FirstTileProbe::tileShown() {
  static std::atomic<bool> reported{false};
  if (!armed() || reported.exchange(true)) {
    return;
  }
  firstTileProbeReport("first tile shown", !firstTileProbeAwaitsLayout());
}

void FirstTileProbe::layoutComplete() {
  static std::atomic<bool> reported{false};
  if (!armed() || !firstTileProbeAwaitsLayout() || reported.exchange(true)) {
    return;
  }
  firstTileProbeReport("layout complete", true);
}
