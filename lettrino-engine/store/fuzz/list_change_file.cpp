// Reads arbitrary bytes as a list object's change file: the first byte gives the change number to
// load at and the save state's counters; then undoes and redoes as far as the records go.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/TestListObject.h"
#include "platform/core/VFile.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/list-change-fuzz-XXXXXX";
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
  if (file.Init(extender.PathOf("5stsh.brm").c_str()) != NO_ERROR || file.Create() != NO_ERROR ||
      file.Open(VFile::kReadWrite) != NO_ERROR ||
      (size > 1 && file.Write(static_cast<unsigned>(size - 1), data + 1, &written) != NO_ERROR)) {
    return 0;
  }
  file.Close();
  const uint32_t number = data[0] & 0x0F;
  lettrino::DataLoadParams params;
  lettrino::DGenericChange changes;
  params.extender = &extender;
  params.workingFilePrefix = "5";
  params.genericChange = &changes;
  params.changeNumber = number;
  lettrino::DWordState state;
  state.SetChangeNumbers(number, number + (data[0] >> 4));
  changes.SetWordState(&state);
  lettrino::test::TestListObject list;
  // The entries the records may name: a few of each length.
  for (int i = 0; i < 8; ++i) list.entries.push_back(std::string(static_cast<size_t>(i), 'e'));
  if (list.Load(&params, 1) == NO_ERROR && list.LoadChangeFile(number) == NO_ERROR) {
    for (int i = 0; i < 4 && list.Undo() == NO_ERROR; ++i) state.Undo();
    for (int i = 0; i < 8 && list.Redo() == NO_ERROR; ++i) state.Redo();
  }
  list.UnLoad(true);
  return 0;
}
