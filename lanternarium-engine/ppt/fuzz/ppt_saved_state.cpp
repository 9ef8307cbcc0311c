// Takes arbitrary bytes as a presentation's "PptSavedState.brm", initialises the saved state from it
// without creating it, asks every getter and reads the view state: every input must give result codes,
// never a crash, a hang or a file grown beyond what the input held.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "package/tests/FakeExtender.h"
#include "testsupport/ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = officina::test::MakeScratchFolder("ppt_saved_state");
  if (folder.empty()) abort();
  const std::string path = folder + "/5PptSavedState.brm";
  if (!officina::test::WriteFuzzInput(path, data, size)) abort();
  officina::test::FakeExtender extender(folder, false);
  lanternarium::DPowerPointState state;
  if (state.Init(&extender, "5", false, false) == NO_ERROR) {
    uint32_t value = 0;
    state.GetRecoverableFileCount(&value);
    for (uint32_t k = 0; k < 4; ++k) state.GetRecoverableIDatIndex(k, &value);
    state.GetDataLength(&value);
    uint8_t view[lanternarium::kPresViewStateSize];
    state.ReadViewState(view);
    state.GetState();
    state.GetEditOffset();
    state.GetEditGuid();
    state.GetNextSlideId();
  }
  state.UnInit(false);
  struct stat status {};
  // Reads never grow the file.
  if (stat(path.c_str(), &status) != 0 || static_cast<size_t>(status.st_size) != size) abort();
  return 0;
}
