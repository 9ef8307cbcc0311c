// Reads arbitrary bytes as a suspended document's "SavedState.brm", with a range provider and, when
// the first byte is odd, a selection manager; then changes, undoes, redoes and flushes the state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/INonWordFibInfoProvider.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"

namespace {

// Four words serve all types: type 0 uses values 0 and 1, type 1 uses 2 and 3, and the mask wraps
// type 2 back to 0, so no type indexes outside the array.
class Ranges : public lettrino::INonWordFibInfoProvider {
 public:
  uint32_t GetDataPos(NonWordPlexTypes type) override { return values[(2 * type) & 3]; }
  uint32_t GetDataLength(NonWordPlexTypes type) override { return values[(2 * type + 1) & 3]; }
  void SetDataPos(NonWordPlexTypes type, uint32_t value) override { values[(2 * type) & 3] = value; }
  void SetDataLength(NonWordPlexTypes type, uint32_t value) override { values[(2 * type + 1) & 3] = value; }
  uint32_t values[4] = {};
};

const std::string& Folder() {
  // Runs once per process, so all inputs reuse one folder; /tmp itself is used when none can be
  // made.
  static const std::string folder = [] {
    char pattern[] = "/tmp/saved-state-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lettrino::test::FakeExtender extender(Folder());
  VFile file;
  unsigned written = 0;
  // The leading 7 must match workingFilePrefix below, or Load would look for another file. The
  // whole input is written, including the byte whose low bit also picks the selection manager.
  if (file.Init(extender.PathOf("7SavedState.brm").c_str()) != NO_ERROR || file.Create() != NO_ERROR ||
      file.Open(VFile::kReadWrite) != NO_ERROR ||
      (size > 0 && file.Write(static_cast<unsigned>(size), data, &written) != NO_ERROR)) {
    return 0;
  }
  file.Close();
  lettrino::DataLoadParams params;
  params.extender = &extender;
  params.workingFilePrefix = "7";
  params.create = false;
  Ranges ranges;
  lettrino::DSelectionManager selections;
  // Declared after the ranges and the selections, so it is destroyed before the objects whose
  // addresses Load receives.
  lettrino::DWordState state;
  if (state.Load(&params, (data[0] & 1) != 0 ? &selections : nullptr, &ranges) == NO_ERROR) {
    state.EndChange();
    state.Undo();
    state.Redo();
    state.Flush();
    state.SetState(lettrino::DWordState::kStateClosing);
    uint32_t offset = 0;
    state.GetDataLength(&offset);
  }
  // Reached after a failed Load as well.
  state.UnLoad(true);
  return 0;
}
