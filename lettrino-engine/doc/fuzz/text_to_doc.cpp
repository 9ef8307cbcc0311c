// Turns arbitrary bytes into a new word document as a text file of the format the first byte picks
// (plain narrow text, UTF-8, UTF-16 little- or big-endian), then opens the document in the binary
// model, which must succeed, and reads its main story. Every input must give result codes, never a
// crash or a hang; the working folder must be empty afterwards.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lettrino-engine/doc/DWordFileCreator.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/tests/support/StoryReads.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/ScratchFolder.h"

namespace {

const std::string& Folder() {
  static const std::string folder = officina::test::MakeScratchFolder("text_to_doc");
  return folder;
}

const std::string& Documents() {
  static const std::string folder = officina::test::MakeScratchFolder("text_to_doc_out");
  return folder;
}

void OpenAndRead(const std::string& path) {
  lettrino::test::FakeExtender extender(Folder());
  lettrino::DWordModel model;
  VFile file;
  if (file.Init(path.c_str()) != NO_ERROR) return;
  unsigned flags = 0;
  // The text's document must open: it was made from nothing but the text.
  if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) abort();
  lettrino::test::ReadStory(&model, lettrino::kDomainMain);
  unsigned end = 0;
  if (model.GetDomainRange(lettrino::kDomainMain, nullptr, &end) != NO_ERROR || end == 0) abort();
  model.CloseFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20) || Folder().empty() || Documents().empty()) return 0;
  const ltn_file_format_type formats[] = {LTN_FORMAT_TEXT, LTN_FORMAT_TEXT_UTF8_BOM, LTN_FORMAT_TEXT_UTF16_LE,
                                          LTN_FORMAT_TEXT_UTF16_BE};
  const ltn_file_format_type format = formats[data[0] % 4];
  const VString::EncodeType narrow = data[0] & 4 ? VString::kEncodingUTF8 : VString::kEncodingWindows1252;
  const std::string textPath = Documents() + "/input.txt", docPath = Documents() + "/input.doc";
  VFile text, target;
  if (text.Init(textPath.c_str()) != NO_ERROR || target.Init(docPath.c_str()) != NO_ERROR) return 0;
  if (text.Create() != NO_ERROR || text.Open(VFile::kReadWrite) != NO_ERROR) return 0;
  const bool written = text.Write(static_cast<unsigned>(size - 1), data + 1, nullptr) == NO_ERROR;
  BrmResult rc = written ? NO_ERROR : generalErrUnknownError;
  if (rc == NO_ERROR) {
    lettrino::test::FakeExtender extender(Folder());
    lettrino::DWordFileCreator creator(&extender);
    rc = creator.CreateFile(&target, &text, format, narrow);
  }
  text.Destroy();
  if (rc == NO_ERROR) OpenAndRead(docPath);
  target.Destroy();
  if (!officina::test::IsFolderEmpty(Folder())) abort();
  return 0;
}
