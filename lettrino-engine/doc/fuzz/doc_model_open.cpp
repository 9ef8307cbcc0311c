// Opens arbitrary bytes as a word document through the binary model, with the password "password"
// when it asks for one, reads every story's displayable text, its runs' and paragraphs' formats, the
// kind of each character and the editable ranges, the notes, comments, text boxes, symbols and words
// at those characters, the fields around positions, every picture's stream to its end, and closes it.
// Every input must give result codes, never a crash or a hang, and the working folder must be empty
// afterwards.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/tests/support/StoryReads.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

const std::string& Folder() {
  static const std::string folder = officina::test::MakeScratchFolder("doc_model_open");
  return folder;
}

bool FolderEmpty() { return officina::test::IsFolderEmpty(Folder()); }

// A search through every story and phase ends, whatever the text (each call refills up to a chunk, so
// only the first matches are stepped through); multi-find over the start of the main text too.
constexpr unsigned kFindCalls = 64;

void Search(lettrino::DWordModel* model) {
  VString find;
  if (find.Copy("e", VString::kEncodingWindows1252) != NO_ERROR) return;
  for (unsigned options : {0u, 3u}) {
    if (model->InitializeFindReplace(0, 0) != NO_ERROR) return;
    if (model->SetFindReplaceParameters(&find, nullptr, options) != NO_ERROR) return;
    unsigned status = 0;
    for (unsigned calls = 0; calls < kFindCalls && status == 0; ++calls)
      if (model->FindNext(&status) != NO_ERROR) break;
    if (status > 5) abort();
    model->EndFindReplace();
  }
  unsigned first = 0, last = 2000, count = 0;
  ltn_find_result* results = nullptr;
  if (model->MultiFind(find, lettrino::kDomainMain, &first, &last, &results, &count) == NO_ERROR && first > last)
    abort();
  model->EndMultiFind();
}

// A spell check of the main text's start ends; each word handed out is a non-empty range.
constexpr unsigned kSpellCalls = 64;
constexpr unsigned kSpellRange = 2000;

void SpellCheck(lettrino::DWordModel* model) {
  unsigned end = 0;
  if (model->GetDomainRange(lettrino::kDomainMain, nullptr, &end) != NO_ERROR) return;
  const lettrino::DSelection start{0, end < kSpellRange ? end : kSpellRange};
  if (model->SetSelection(lettrino::kDomainMain, 1, &start, lettrino::kSelectionSourceModel, lettrino::kNoLimit,
                          lettrino::kNoLimit) != NO_ERROR)
    return;
  if (model->BeginSpellCheck() != NO_ERROR) return;
  for (unsigned calls = 0; calls < kSpellCalls; ++calls) {
    ltn_spell_check_result result{};
    VString* word = nullptr;
    ltn_find_result place{};
    if (model->SpellCheckGetNextWord(&result, &word, &place) != NO_ERROR) break;
    const bool found = result == LTN_SPELL_CHECK_WORD_FOUND;
    if (found && (word == nullptr || word->GetNumChars() == 0 || place.start >= place.end)) abort();
    if (result != LTN_SPELL_CHECK_WORD_FOUND) break;
  }
  model->EndSpellCheck();
}

// Picture characters and drawn objects of a story asked for their picture, at most this many; each
// picture's stream is read to its end (an inflating one stops at its limit).
constexpr unsigned kPicturesPerStory = 64;
constexpr unsigned kPictureChunk = 65536;

void ReadPictures(lettrino::DWordModel* model, lettrino::DomainType story) {
  unsigned start = 0, end = 0;
  if (model->GetDomainRange(story, &start, &end) != NO_ERROR || end < start) return;
  std::vector<uint8_t> chunk(kPictureChunk);
  unsigned pictures = 0;
  for (unsigned cp = start; cp < end && cp - start < lettrino::test::kKindsPerStory && pictures < kPicturesPerStory;
       ++cp) {
    lettrino::IDataProvider::DCharType type = lettrino::IDataProvider::kCharNothing;
    if (model->GetCharType(story, cp, &type, nullptr) != NO_ERROR) continue;
    if (type != lettrino::IDataProvider::kCharPicture && type != lettrino::IDataProvider::kCharDrawnObject) continue;
    ++pictures;
    lettrino::GraphicType graphic{};
    const bool floating = type == lettrino::IDataProvider::kCharDrawnObject;
    if (model->GetGraphic(story, cp, floating, &graphic) != NO_ERROR) abort();
    if (graphic.stream == nullptr) {
      if (graphic.kind != lettrino::GraphicType::kNone) abort();
      continue;
    }
    unsigned got = kPictureChunk;
    while (got == kPictureChunk && graphic.stream->Read(kPictureChunk, chunk.data(), &got) == NO_ERROR) {
      if (got > kPictureChunk) abort();
    }
    graphic.stream->ReleaseStream();
  }
}

void OpenAndRead(VFile* file) {
  lettrino::test::FakeExtender extender(Folder());
  lettrino::DWordModel model;
  VString password;
  if (password.Copy("password", VString::kEncodingWindows1252) != NO_ERROR) return;
  unsigned flags = 0;
  if (model.OpenFile(file, &extender, &password, nullptr, nullptr, &flags) != NO_ERROR) return;
  for (uint32_t story = lettrino::kDomainMain; story < lettrino::kDomainNone; ++story)
    lettrino::test::ReadStory(&model, static_cast<lettrino::DomainType>(story));
  unsigned total = 0;
  model.GetFibTotalTextCount(&total);
  for (unsigned cp = 0; cp < total && cp < lettrino::test::kKindsPerStory; cp += 7) {
    uint32_t type = 0, begin = 0, separator = 0, end = 0;
    bool nested = false;
    model.LocateField(cp, &type, &begin, &separator, &end, &nested);
  }
  Search(&model);
  SpellCheck(&model);
  lettrino::test::ReadRevisions(&model, 64);
  for (uint32_t story = lettrino::kDomainMain; story < lettrino::kDomainNone; ++story)
    ReadPictures(&model, static_cast<lettrino::DomainType>(story));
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
