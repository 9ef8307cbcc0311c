// Pastes arbitrary bytes as the word engine's rich-text clipboard file into a small new document, then
// undoes the paste: the document's text must be as before. Every input must give result codes,
// never a crash or a hang; the working folder must be empty afterwards.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lettrino-engine/doc/DWordFileCreator.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/KilledSession.h"
#include "platform/core/VFile.h"
#include "testsupport/ScratchFolder.h"

namespace {

const std::string& Folder() {
  static const std::string folder = officina::test::MakeScratchFolder("rtf_paste");
  return folder;
}

// A new document with a word typed into it, made once.
const std::string& Document() {
  static const std::string path = [] {
    const std::string documents = officina::test::MakeScratchFolder("rtf_paste_doc");
    if (documents.empty() || Folder().empty()) return std::string();
    lettrino::test::FakeExtender extender(Folder());
    VFile file;
    const std::string target = documents + "/target.doc";
    if (file.Init(target.c_str()) != NO_ERROR) return std::string();
    lettrino::DWordFileCreator creator(&extender);
    if (creator.CreateFile(&file) != NO_ERROR) return std::string();
    lettrino::DWordModel model;
    unsigned flags = 0;
    if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) return std::string();
    const bool typed = lettrino::test::TypeWord(&model, 1, true) == NO_ERROR && model.SaveFile() == NO_ERROR;
    model.CloseFile();
    return typed ? target : std::string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20) || Document().empty()) return 0;
  static VFile* clip = [] {
    VFile* f = new VFile();
    return f->OpenTemp() == 0 && f->Close() == 0 ? f : nullptr;
  }();
  if (clip == nullptr || clip->Open(VFile::kReadWrite) != 0) return 0;
  const bool written = clip->SetFileSize(0) == 0 && clip->Write(static_cast<unsigned>(size), data, nullptr) == 0;
  clip->Close();
  if (!written) return 0;
  {
    lettrino::test::FakeExtender extender(Folder());
    lettrino::DWordModel model;
    VFile file;
    unsigned flags = 0;
    if (file.Init(Document().c_str()) != NO_ERROR ||
        model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR)
      abort();
    const std::u16string before = lettrino::test::MainText(&model);
    const lettrino::DSelection caret{3, 3};
    if (model.SetSelectionInternal(1, &caret, false) != NO_ERROR) abort();
    const lettrino::CoreClipboard request{lettrino::CoreClipboard::kRichText, clip};
    bool undone = true;
    if (model.Paste(&request) == NO_ERROR && lettrino::test::MainText(&model) != before)
      undone = model.Undo() == NO_ERROR && lettrino::test::MainText(&model) == before;
    model.CloseFile();
    if (!undone) abort();
  }
  if (!officina::test::IsFolderEmpty(Folder())) abort();
  return 0;
}
