// Opens arbitrary bytes as a word-processing package through the word model's open (recognition,
// unpacking into working files, the load of every part and plex, the parse of every story), reads
// every story through the read accessors (text, runs, paragraphs, character kinds, notes, comments,
// text boxes, symbols, words), and at a sample of positions the sections, rows, cells, fields, shapes,
// pictures and positioned tabs, then every font and style, and closes it. Every input must give result
// codes, never a crash, a hang or a write outside the working folder, and the working folder must be
// empty after the close (or after a failed open).

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/model/tests/support/StoryReads.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Characters of a story asked for their kind, entries and word (each word asks for the formats of its
// paragraph, which the package model reads again from the part), runs and paragraphs stepped through.
constexpr unsigned kKindsPerStory = 256;
// Revisions walked each way.
constexpr unsigned kRevisionSteps = 64;
// Positions of a story asked for sections, rows, cells, fields, shapes, pictures and tabs.
constexpr unsigned kSamplesPerStory = 128;
// Table depths asked for at each sampled position.
constexpr unsigned kDepths = 3;
// Bytes read of each picture's stream.
constexpr unsigned kPictureBytes = 4096;

const std::string& Folder() {
  static const std::string folder = officina::test::MakeScratchFolder("docx_open");
  return folder;
}

bool FolderEmpty() { return officina::test::IsFolderEmpty(Folder()); }

void ReadPicture(lettrino::DXmlWordModel* model, lettrino::DomainType story, unsigned cp) {
  for (const bool floating : {false, true}) {
    lettrino::GraphicType graphic{};
    if (model->GetGraphic(story, cp, floating, &graphic) != NO_ERROR || graphic.stream == nullptr) continue;
    std::vector<uint8_t> bytes(kPictureBytes);
    unsigned read = 0;
    graphic.stream->Read(kPictureBytes, bytes.data(), &read);
    graphic.stream->ReleaseStream();
    if (read > kPictureBytes) abort();
  }
}

// Every range handed out holds its position.
void ReadSample(lettrino::DXmlWordModel* model, lettrino::DomainType story, unsigned cp) {
  unsigned start = 0, end = 0;
  lettrino::wdSmallSEP sep;
  if (model->GetSectionProperties(story, cp, &start, &end, &sep) == NO_ERROR && start > end) abort();
  for (unsigned depth = 1; depth <= kDepths; ++depth) {
    lettrino::wdSmallTAP tap;
    if (model->GetRowFormat(story, cp, depth, &start, &end, &tap) == NO_ERROR && start > end) abort();
    if (model->GetCellRange(story, cp, depth, &start, &end) == NO_ERROR && start > end) abort();
  }
  lettrino::DFieldInfo field;
  model->GetFieldInformation(story, cp, &field);
  lettrino::IDataProvider::DShapeType shape{};
  model->GetShapeInformation(story, cp, &shape);
  unsigned alignment = 0, position = 0;
  model->GetAbsolutelyPositionedTabInfo(story, cp, &alignment, &position);
  VString number;
  model->GetAutoNumber(story, cp, &number, nullptr, nullptr, nullptr, nullptr);
  ReadPicture(model, story, cp);
}

void ReadSamples(lettrino::DXmlWordModel* model, lettrino::DomainType story) {
  unsigned start = 0, end = 0;
  if (model->GetDomainRange(story, &start, &end) != NO_ERROR || end <= start) return;
  const unsigned step = (end - start) / kSamplesPerStory + 1;
  for (unsigned cp = start; cp < end; cp += step) ReadSample(model, story, cp);
}

void ReadFontsAndStyles(lettrino::DXmlWordModel* model) {
  unsigned count = 0;
  if (model->GetNumFonts(&count) == NO_ERROR) {
    for (unsigned i = 0; i < count; ++i) {
      lettrino::wdSmallFFN font;
      model->GetFont(i, &font);
    }
  }
  if (model->GetNumStyles(&count) == NO_ERROR) {
    for (unsigned i = 0; i < count; ++i) {
      VString name;
      ltn_style_type type{};
      model->GetStyleInformation(i, &name, &type);
    }
  }
}

void OpenAndRead(VFile* file) {
  lettrino::test::FakeExtender extender(Folder());
  lettrino::DXmlWordModel model;
  unsigned flags = 0;
  if (model.OpenFile(file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) return;
  const lettrino::DomainType stories[] = {lettrino::kDomainMain, lettrino::kDomainFootnote, lettrino::kDomainComment,
                                          lettrino::kDomainEndnote, lettrino::kDomainTextbox};
  for (const lettrino::DomainType story : stories) {
    lettrino::test::ReadStory(&model, story, kKindsPerStory);
    ReadSamples(&model, story);
  }
  ReadFontsAndStyles(&model);
  lettrino::test::ReadRevisions(&model, kRevisionSteps);
  model.CloseFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20) || Folder().empty()) return 0;
  static VFile* file = [] {
    VFile* f = new VFile();
    return f->OpenTemp() == 0 && f->Close() == 0 ? f : nullptr;
  }();
  if (file == nullptr || file->Open(VFile::kReadWrite) != 0) return 0;
  const bool written = file->SetFileSize(0) == 0 && file->Write(static_cast<unsigned>(size), data, nullptr) == 0;
  file->Close();
  if (!written) return 0;
  OpenAndRead(file);
  if (!FolderEmpty()) abort();
  return 0;
}
