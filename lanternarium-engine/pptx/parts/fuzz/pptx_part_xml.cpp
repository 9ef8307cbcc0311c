// Arbitrary bytes as a relationship part and as a content-types part: parsed, looked up, extended with
// a relationship and content types in one change, and undone. Every answer is a result code, and the
// undo gives back the input's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lanternarium-engine/pptx/files/IXmlChangeFiles.h"
#include "lanternarium-engine/pptx/parts/DXmlContentTypesPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "lanternarium-engine/pptx/parts/fuzz/FuzzPart.h"
#include "package/workfile/WorkingFile.h"

namespace {

// One change file per part, created on the first journalled edit.
struct ScratchChangeFiles final : lanternarium::IXmlChangeFiles {
  IPlatformModelExtender* extender = nullptr;
  VFile files[2];
  lanternarium::DXmlStream* owners[2] = {nullptr, nullptr};
  BrmResult CreateChangeFile(lanternarium::DXmlStream* stream, VFile** changeFile) override {
    // Slots are claimed in order of creation, and a slot counts as taken once its owner is set.
    // The owner is set only after the open succeeds, so a failed open leaves the slot free and the
    // destructor has nothing to close for it.
    for (int k = 0; k < 2; ++k) {
      if (owners[k] != nullptr) continue;
      const char* name = k == 0 ? "first.chg" : "second.chg";
      const BrmResult result = OpenWorkingFile(extender, &files[k], name, "fz", true);
      if (result != NO_ERROR) return result;
      owners[k] = stream;
      *changeFile = &files[k];
      return NO_ERROR;
    }
    // Reached when both slots have owners, so a third stream would get an error and not share
    // another part's file.
    return ssdmErrMemoryError;
  }
  BrmResult GetChangeFile(lanternarium::DXmlStream* stream, VFile** changeFile) override {
    for (int k = 0; k < 2; ++k) {
      if (owners[k] == stream) {
        *changeFile = &files[k];
        return NO_ERROR;
      }
    }
    return 0x07372C2A;
  }
  // Closes just the files that were opened. It has to run before the folder is checked for being
  // empty at the end of the run.
  ~ScratchChangeFiles() override {
    for (int k = 0; k < 2; ++k)
      if (owners[k] != nullptr) CloseWorkingFile(extender, &files[k], true);
  }
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process and shared by every input, so each run must leave the folder empty for
  // the next.
  static const std::string folder = officina::test::MakeScratchFolder("pptx_part_xml");
  if (folder.empty()) abort();
  officina::test::FakeExtender extender(folder, false);
  // A copy of the input to compare with both streams after the undo.
  const std::string input(reinterpret_cast<const char*>(data), size);
  lanternarium::DXmlEditStream* relsStream = lanternarium::fuzz::NewPartStream(&extender, "rels.brm", data, size);
  lanternarium::DXmlEditStream* typesStream = lanternarium::fuzz::NewPartStream(&extender, "types.brm", data, size);
  {
    // Declared before the two parts, so it is destroyed after them and the change files stay open
    // for as long as a part may use them.
    ScratchChangeFiles changeFiles;
    changeFiles.extender = &extender;
    lanternarium::fuzz::FuzzJournal journal;
    lanternarium::DataLoadParams relsContext;
    relsContext.extender = &extender;
    relsContext.stream = relsStream;
    lanternarium::XmlDataLoadParams relsParams;
    relsParams.dataLoadParams = &relsContext;
    relsParams.journal = &journal;
    relsParams.changeFiles = &changeFiles;
    relsParams.partName = "ppt/slides/_rels/slide1.xml.rels";
    // The copy keeps the extender and the defaults; only the stream must differ, since it is the
    // key that separates the two change files.
    lanternarium::DataLoadParams typesContext = relsContext;
    typesContext.stream = typesStream;
    lanternarium::XmlDataLoadParams typesParams = relsParams;
    typesParams.dataLoadParams = &typesContext;
    typesParams.partName = "[Content_Types].xml";

    lanternarium::DXmlRelationshipPart rels;
    lanternarium::DXmlContentTypesPart types;
    const bool relsLoaded = rels.Load(&relsParams, "ppt/slides/") == NO_ERROR;
    const bool typesLoaded = types.Load(&typesParams) == NO_ERROR;
    if (relsLoaded) {
      for (unsigned k = 0; k < rels.GetCount(); ++k) {
        const auto& rel = rels.GetRelationship(k);
        char* path = nullptr;
        // The path is heap memory owned by the caller. It starts as null, so the free below is
        // right whether or not the lookup filled it.
        if (rels.GetRelationshipPath(rel.id, &path, true) == NO_ERROR && path != nullptr) {
          const char* id = nullptr;
          rels.GetRelationshipIdByPath(path, &id);
        }
        std::free(path);
        // Without this reset, a relationship with no type would skip the next lookup and the same
        // pointer would be freed twice.
        path = nullptr;
        if (rel.type != nullptr) rels.GetRelationshipPathByType(rel.type, &path, false);
        std::free(path);
      }
    }
    // The parts were loaded at change 0; the edits belong to change 1, which the journal must also
    // hold to answer for its GUID.
    journal.active = 1;
    journal.held = 1;
    rels.StartChange();
    types.StartChange();
    char* id = nullptr;
    // The type holds characters that are markup in XML, so writing it into the part exercises
    // escaping.
    if (relsLoaded) rels.CreateRelationship("ppt/slides/slide9.xml", "t&\"<>", &id);
    std::free(id);
    if (typesLoaded) {
      types.CreateContentType("ppt/slides/new9.xml", "application/x&\"");
      // The source part may be missing from the input's content types, so the result is not
      // checked.
      types.DuplicateContentType("ppt/slides/slide1.xml", "ppt/slides/new10.xml");
    }
    rels.EndChange();
    types.EndChange();
    // Required even of a part that failed to load and so was not edited: its undo has nothing to
    // do and still has to succeed.
    Check(rels.Undo(nullptr) == NO_ERROR && types.Undo(nullptr) == NO_ERROR);
    // StreamBytes reads the stream and not the part's buffer, so the buffered bytes have to be
    // written out first.
    Check(rels.Flush() == NO_ERROR && types.Flush() == NO_ERROR);
    Check(lanternarium::fuzz::StreamBytes(relsStream) == input);
    Check(lanternarium::fuzz::StreamBytes(typesStream) == input);
  }
  lanternarium::fuzz::DeletePartStream(&extender, relsStream);
  lanternarium::fuzz::DeletePartStream(&extender, typesStream);
  if (!officina::test::IsFolderEmpty(folder)) abort();
  return 0;
}
