// Opens arbitrary bytes as a PowerPoint 97-2003 file through the binary model, asks every list query
// of the open presentation and closes it: every input must give result codes, never a crash or a
// hang, and the working folder must be empty afterwards, failed opens included.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/ScratchFolder.h"

namespace {

void AskEveryQuery(const lanternarium::DPowerPointFile& model) {
  for (unsigned k = 0; k <= model.SlideList().GetCount(); ++k) {
    uint32_t size = 0;
    model.GetSlidePersistDataSize(k, &size);
  }
  for (const auto* list : {&model.SlideList(), &model.MasterList()}) {
    for (unsigned k = 0; k < list->GetCount(); ++k) {
      lanternarium::PSR_SlidePersistAtom* atom = nullptr;
      if (model.GetSlidePersistAtom((*list)[k].atomOffset, &atom) == NO_ERROR) delete atom;
      uint32_t offset = 0;
      lanternarium::PSR_NotePersistAtom* note = nullptr;
      if (model.GetNotePersistAtom((*list)[k].atom.slideId, &offset, &note) == NO_ERROR) delete note;
    }
  }
  for (unsigned k = 0; k < model.PersistDirectory().GetCount(); ++k) {
    uint32_t offset = 0;
    model.GetPersistObjStreamPos(model.PersistDirectory()[k].persistId, &offset, nullptr);
  }
  uint32_t width = 0;
  uint32_t height = 0;
  model.GetDefaultSlideDimensions(&width, &height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string documents = officina::test::MakeScratchFolder("ppt_open_input");
  static const std::string working = officina::test::MakeScratchFolder("ppt_open_working");
  if (documents.empty() || working.empty()) abort();
  const std::string path = documents + "/input.ppt";
  if (!officina::test::WriteFuzzInput(path, data, size)) abort();
  {
    officina::test::FakeExtender extender(working, false);
    lanternarium::DPowerPointFile model;
    VFile file;
    if (file.Init(path.c_str()) != NO_ERROR) abort();
    if (model.OpenFile(&file, &extender) == NO_ERROR) AskEveryQuery(model);
    model.CloseFile();
  }
  if (!officina::test::IsFolderEmpty(working)) abort();
  return 0;
}
