// Replays a change file of arbitrary bytes under a small part: the part is loaded with the file as its
// change file, then undone and redone to the end of the file's history. A damaged file must give a
// result code with the part's bytes as they were before the failing step, and the file never grows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lanternarium-engine/pptx/files/IXmlChangeFiles.h"
#include "lanternarium-engine/pptx/files/PptxFileCodes.h"
#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"
#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "lanternarium-engine/pptx/parts/fuzz/FuzzPart.h"
#include "package/stream/DStreamBuffer.h"
#include "package/workfile/WorkingFile.h"

namespace {

const char kPart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld><p:cSld><p:spTree><a:t>Fuzzed change file</a:t>"
    "</p:spTree></p:cSld></p:sld>";

struct GivenChangeFile final : lanternarium::IXmlChangeFiles {
  VFile* file = nullptr;
  BrmResult CreateChangeFile(lanternarium::DXmlStream*, VFile**) override { return ssdmErrNotImplemented; }
  BrmResult GetChangeFile(lanternarium::DXmlStream*, VFile** changeFile) override {
    *changeFile = file;
    return NO_ERROR;
  }
};

struct Part final : lanternarium::DXmlDataObject {
  BrmResult Flush() override { return GetStreamBuffer() != nullptr ? GetStreamBuffer()->Flush() : NO_ERROR; }
};

unsigned SizeOf(VFile* file) {
  unsigned size = 0;
  file->GetFileSize(&size);
  return size;
}

// One undo or redo: a failure leaves the part's bytes as they were.
bool Step(Part* part, lanternarium::DXmlStream* stream, bool undo) {
  const std::string before = lanternarium::fuzz::StreamBytes(stream);
  const BrmResult result = undo ? part->Undo(nullptr) : part->Redo(nullptr);
  if (part->Flush() != NO_ERROR) abort();
  if (result != NO_ERROR && lanternarium::fuzz::StreamBytes(stream) != before) __builtin_trap();
  return result == NO_ERROR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = officina::test::MakeScratchFolder("pptx_change_file");
  if (folder.empty()) abort();
  officina::test::FakeExtender extender(folder, false);
  lanternarium::DXmlEditStream* stream =
      lanternarium::fuzz::NewPartStream(&extender, "part.brm", kPart, sizeof kPart - 1);
  VFile change;
  if (OpenWorkingFile(&extender, &change, "change.chg", "fz", true) != NO_ERROR) abort();
  if (size > 0 && change.Write(static_cast<unsigned>(size), data, nullptr) != NO_ERROR) abort();
  if (change.FlushBuffer() != NO_ERROR) abort();
  {
    GivenChangeFile files;
    files.file = &change;
    lanternarium::fuzz::FuzzJournal journal;
    journal.active = size > 0 ? data[size - 1] % 6 : 0;
    journal.held = journal.active + 3;
    lanternarium::DataLoadParams context;
    context.extender = &extender;
    context.stream = stream;
    context.activeChangeId = journal.active;
    context.uniqueId = "fz";
    lanternarium::XmlDataLoadParams params;
    params.dataLoadParams = &context;
    params.journal = &journal;
    params.changeFiles = &files;
    params.partName = "ppt/slides/slide1.xml";
    Part part;
    const std::string original = lanternarium::fuzz::StreamBytes(stream);
    if (part.Load(&params) == NO_ERROR) {
      for (int k = 0; k < 12 && Step(&part, stream, true); ++k) {
      }
      for (int k = 0; k < 12 && Step(&part, stream, false); ++k) {
      }
    }
    if (part.FlushChangeFile() != NO_ERROR && SizeOf(&change) > size) __builtin_trap();
  }
  if (SizeOf(&change) > size) __builtin_trap();
  CloseWorkingFile(&extender, &change, true);
  lanternarium::fuzz::DeletePartStream(&extender, stream);
  if (!officina::test::IsFolderEmpty(folder)) abort();
  return 0;
}
