// Whether the presentation engine draws a document's first slide yet: exit status 0 when it does, 77
// when it does not (a step refused, or the slide drawn blank).
//   lanternarium_open_probe WORKING_FOLDER DOCUMENT
#include <QString>

#include <cstdio>

#include "lanternarium/tests/support/EngineReach.h"

int main(int argc, char** argv) {
  using namespace lanternarium::engine_test;
  if (argc != 3) {
    std::fprintf(stderr, "usage: lanternarium_open_probe WORKING_FOLDER DOCUMENT\n");
    return 2;
  }
  // The faces the program draws with (the session sets the folder).
  const QString fonts = qEnvironmentVariable("OFFICINA_FONT_DIR", "/usr/share/fonts/ofc");
  const uint32_t result = EngineReachCode(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]), fonts,
                                          EngineReach::kDraws);
  std::printf("first slide: 0x%08X\n", static_cast<unsigned>(result));
  if (EngineStopsShort(result, EngineReach::kDraws)) return 77;
  return 0;
}
