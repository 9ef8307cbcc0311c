// Opens arbitrary bytes as a word document through the binary model and edits it: in every story a
// word and a paragraph mark typed at its start and a few characters deleted from its middle, in the
// main text a range deleted across whatever it holds (paragraphs, cells, note references, fields,
// anchors, section breaks), the rows and then the table at the first cell; keystrokes typed and taken
// back; then everything undone and redone, and the document saved as a copy and closed. Every input
// must give result codes, never a crash or a hang, and the working folder must be empty afterwards.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/StoryEdit.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Edits, undo and redo steps and the paragraphs looked at for a table, at most this many each.
constexpr unsigned kSteps = 256;
constexpr unsigned kParagraphs = 512;

const std::string& DocEditFolder() {
  static const std::string folder = officina::test::MakeScratchFolder("doc_edit");
  return folder;
}

// The story's range [start, end) replaced by text (none: deleted) in a linked change of its own.
void ReplaceInStory(lettrino::DWordModel* model, lettrino::DomainType story, unsigned start, unsigned end,
                    const char* text) {
  VString string;
  if (text != nullptr && string.Copy(text, VString::kEncodingWindows1252) != NO_ERROR) return;
  lettrino::test::ReplaceInStory(model, story, start, end, text != nullptr ? &string : nullptr);
}

void EditStories(lettrino::DWordModel* model) {
  for (uint32_t s = lettrino::kDomainMain; s < lettrino::kDomainNone; ++s) {
    const auto story = static_cast<lettrino::DomainType>(s);
    unsigned end = 0;
    if (model->GetDomainRange(story, nullptr, &end) != NO_ERROR || end < 2) continue;
    ReplaceInStory(model, story, 0, 0, "ab\r");
    if (model->GetDomainRange(story, nullptr, &end) != NO_ERROR || end < 8) continue;
    ReplaceInStory(model, story, end / 2, end / 2 + 3, nullptr);
  }
  unsigned end = 0;
  if (model->GetDomainRange(lettrino::kDomainMain, nullptr, &end) == NO_ERROR && end > 64)
    ReplaceInStory(model, lettrino::kDomainMain, end / 4, end / 4 + 48, nullptr);
}

// Rows and then the whole table deleted at the first cell of the main text.
void DeleteTableParts(lettrino::DWordModel* model) {
  unsigned end = 0;
  if (model->GetDomainRange(lettrino::kDomainMain, nullptr, &end) != NO_ERROR) return;
  unsigned cp = 0;
  for (unsigned n = 0; cp < end && n < kParagraphs; ++n) {
    unsigned start = 0, after = 0;
    lettrino::wdSmallPAP pap;
    if (model->GetParagraphFormat(lettrino::kDomainMain, cp, &start, &after, &pap) != NO_ERROR || after <= cp) return;
    if (pap.itap > 0) break;
    cp = after;
  }
  if (cp >= end) return;
  const lettrino::DSelection caret{cp, cp};
  if (model->SetSelectionInternal(1, &caret, false) != NO_ERROR) return;
  model->DeleteRows();
  if (model->SetSelectionInternal(1, &caret, false) != NO_ERROR) return;
  model->DeleteTable();
}

// Keystrokes at the main text's start: letters, a tab, a return, then backspaces.
void TypeAndTakeBack(lettrino::DWordModel* model) {
  const lettrino::DSelection caret{0, 0};
  if (model->SetSelectionInternal(1, &caret, false) != NO_ERROR) return;
  for (const char* key : {"x", "y", "\t", "\r", "z"}) {
    VString text;
    if (text.Copy(key, VString::kEncodingWindows1252) != NO_ERROR || model->SetText(&text, 0) != NO_ERROR) return;
  }
  for (int k = 0; k < 3; ++k)
    if (model->SetText(nullptr, 0) != NO_ERROR) return;
}

void UndoAndRedoEverything(lettrino::DWordModel* model) {
  lettrino::DWordState* state = nullptr;
  if (model->GetWordStatePointer(&state) != NO_ERROR || state == nullptr) return;
  for (unsigned k = 0; k < kSteps && state->GetCurrentChangeNumber() > 0; ++k)
    if (model->Undo() != NO_ERROR) return;
  for (unsigned k = 0; k < kSteps && state->GetCurrentChangeNumber() < state->GetChangeCount(); ++k)
    if (model->Redo() != NO_ERROR) return;
}

void OpenEditAndSave(VFile* file, VFile* copy) {
  lettrino::test::FakeExtender extender(DocEditFolder());
  lettrino::DWordModel model;
  unsigned flags = 0;
  if (model.OpenFile(file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) return;
  EditStories(&model);
  DeleteTableParts(&model);
  TypeAndTakeBack(&model);
  UndoAndRedoEverything(&model);
  model.VerifyData();
  model.CopyFileAs(copy);
  model.CloseFile();
}

VFile* ScratchFile() {
  VFile* f = new VFile();
  return f->OpenTemp() == 0 && f->Close() == 0 ? f : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2u << 20) || DocEditFolder().empty()) return 0;
  static VFile* file = ScratchFile();
  static VFile* copy = ScratchFile();
  if (file == nullptr || copy == nullptr || file->Open(VFile::kReadWrite) != 0) return 0;
  const bool written = file->SetFileSize(0) == 0 && file->Write(static_cast<unsigned>(size), data, nullptr) == 0;
  file->Close();
  if (!written) return 0;
  OpenEditAndSave(file, copy);
  if (!officina::test::IsFolderEmpty(DocEditFolder())) abort();
  return 0;
}
