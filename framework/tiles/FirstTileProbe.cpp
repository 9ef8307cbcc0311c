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

void FirstTileProbe::tileShown() {
  static std::atomic<bool> reported{false};
  if (!armed() || reported.exchange(true)) {
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "first tile shown %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stderr);
  // Queued: the paint in progress finishes before the event loop ends.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
