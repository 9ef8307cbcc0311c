// A fake-model document whose change log and two selection files come from the input, reopened at a
// resume number from the input, then undone and redone to both ends and unloaded. Layout of the input:
// u32 resume number, u16 length of the change log, the log, u16 length of the undo-side selection
// file, that file, and the rest as the redo-side selection file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/tests/support/FakeWordModel.h"
#include "platform/core/VFile.h"

namespace {

// One private (0700) working folder for the whole run, in $TMPDIR or /tmp.
const std::string& Folder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/word_change_files.XXXXXX";
    const char* made = mkdtemp(&path[0]);
    return made != nullptr ? path : std::string();
  }();
  return folder;
}

struct Input {
  const uint8_t* data;
  size_t size;
  // The next count bytes (fewer at the end).
  std::string Take(size_t count) {
    if (count > size) count = size;
    std::string out(reinterpret_cast<const char*>(data), count);
    data += count;
    size -= count;
    return out;
  }
  uint32_t Number(size_t bytes) {
    const std::string raw = Take(bytes);
    uint32_t value = 0;
    for (size_t i = raw.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(raw[i]);
    return value;
  }
};

void WriteWorkingFile(lettrino::test::FakeWordModel& model, const char* name, const std::string& bytes) {
  VFile file;
  if (model.extender.InitWorkingFile(&file, name) != NO_ERROR) return;
  if (file.Create() != NO_ERROR || file.Open(VFile::kReadWrite) != NO_ERROR) return;
  unsigned written = 0;
  if (!bytes.empty()) file.Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
  file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lettrino::test::FakeWordModel;
  if (Folder().empty()) return 0;
  Input input{data, size};
  const uint32_t resume = input.Number(4);
  const std::string log = input.Take(input.Number(2));
  const std::string undoSide = input.Take(input.Number(2));
  const std::string redoSide = input.Take(input.size);

  FakeWordModel model({100, 20, 30, 0, 10, 5, 7}, Folder());
  model.UnloadGeneralChangeObjects(false);
  WriteWorkingFile(model, "7GChange.brm", log);
  WriteWorkingFile(model, "7SelChange.brm", undoSide);
  WriteWorkingFile(model, "7RSelChange.brm", redoSide);
  const uint32_t records = static_cast<uint32_t>(log.size() / lettrino::DGenericChange::kRecordSize);
  const uint32_t current = resume < records ? resume : records;
  model.state.SetChangeNumbers(current, records);
  if (model.LoadGeneralChangeObjects("7", current, false) == NO_ERROR) {
    model.GetChangeLog()->SetWordState(&model.state);
    model.stories->SetChangeLog(model.GetChangeLog());
    // Each step moves at least one record, so the walks end; a failing step ends them too.
    for (uint32_t step = 0; step <= records && model.state.GetCurrentChangeNumber() > 0; ++step)
      if (model.Undo() != NO_ERROR) break;
    for (uint32_t step = 0; step <= records && model.state.GetCurrentChangeNumber() < records; ++step)
      if (model.Redo() != NO_ERROR) break;
  }
  return 0;
}
