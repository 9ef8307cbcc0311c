// Whether the presentation engine draws a document's first slide yet: exit status 0 when it does, 77
// when it answers that a step is not implemented or draws the slide blank, 1 on any other failure.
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
  const uint32_t result = EngineReachCode(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]),
                                          EngineReach::kDraws);
  std::printf("first slide: 0x%08X\n", static_cast<unsigned>(result));
  if (EngineStopsShort(result)) return 77;
  return result == 0 ? 0 : 1;
}
