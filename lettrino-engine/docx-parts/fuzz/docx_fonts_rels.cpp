// Hands arbitrary bytes to the font table part and to a relationships part as their working files,
// then asks for every font and target and adds a relationship. Every input must give a result code,
// never a crash, a hang or a read outside the tokenizer's item; the change files go after each input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/ScratchFolder.h"

namespace {

lettrino::test::FakeExtender& Extender() {
  static lettrino::test::FakeExtender extender(officina::test::MakeScratchFolder("docx_fonts_rels"));
  return extender;
}

// The input as a part's working file.
struct InputFile {
  VFile file;
  VFileStream stream;
  bool ready = false;
  InputFile(const uint8_t* data, size_t size) {
    unsigned written = 0;
    ready = file.Init() == NO_ERROR && file.Create() == NO_ERROR && file.Open(VFile::kReadWrite) == NO_ERROR &&
            (size == 0 || file.Write(static_cast<unsigned>(size), data, &written) == NO_ERROR) &&
            stream.InitWritable(&file, false) == NO_ERROR;
  }
  ~InputFile() { file.Destroy(); }
};

void ReadFonts(lettrino::XmlDataLoadParams* params, const uint8_t* data, size_t size) {
  InputFile input(data, size);
  if (!input.ready) return;
  lettrino::DXmlFontsPart fonts;
  params->partStream = &input.stream;
  const BrmResult loaded = fonts.Load(params, "Cambria", "Calibri");
  params->partStream = nullptr;
  if (loaded == NO_ERROR) {
    for (uint32_t i = 0; i <= fonts.GetNumFonts(); ++i) {
      lettrino::wdSmallFFN font;
      uint32_t index = 0;
      if (fonts.GetFont(i, &font) == NO_ERROR) fonts.GetIndexFromName(font.name.GetNarrowStringPointer(), &index);
    }
    fonts.GetIndexFromThemeName("minorHAnsi");
    fonts.Flush();
  }
  fonts.UnLoad(true);
}

void ReadRelationships(lettrino::XmlDataLoadParams* params, const uint8_t* data, size_t size) {
  InputFile input(data, size);
  if (!input.ready) return;
  lettrino::DXmlRelationshipPart rels;
  params->partStream = &input.stream;
  const BrmResult loaded = rels.Load(params, "word/", lettrino::DXmlRelationshipPart::kMainKind);
  params->partStream = nullptr;
  if (loaded == NO_ERROR) {
    for (unsigned i = 0; i < rels.GetCount(); ++i) {
      char* path = nullptr;
      if (rels.GetRelationshipPath(rels.GetRelationship(i).id, &path, true) == NO_ERROR) std::free(path);
    }
    if (rels.AddRelationship("t&\"", "media/<x>.png") == NO_ERROR) rels.Flush();
  }
  rels.UnLoad(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lettrino::DataLoadParams load;
  load.extender = &Extender();
  load.workingFilePrefix = "1";
  lettrino::XmlDataLoadParams params;
  params.dataLoadParams = &load;
  ReadFonts(&params, data, size);
  ReadRelationships(&params, data, size);
  return 0;
}
