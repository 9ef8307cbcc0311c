// A word-processing package copied into a folder of its own, opened by the package model with its
// working files in another folder, and saved by the tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/store/DWordState.h"
#include "package/zip/Unzip.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace xml_save_test {

// The package model as the saves of these tests meet it: the documents are not edited, so there are
// no markers to clean up.
class SavingModel : public lettrino::DXmlWordModel {
 public:
  BrmResult CleanUpMarkers() override { return NO_ERROR; }
};

inline std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  officina::test::ReadFileBytes(path, &bytes);
  return bytes;
}

inline std::vector<std::string> SortedEntries(const std::string& folder) {
  std::vector<std::string> names = xml_model_test::FolderEntries(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// The entries of a zip file in directory order, and the text of one of them ("(absent)" when missing).
inline std::vector<std::string> ZipNames(const std::string& path) {
  std::vector<std::string> names;
  BrmZip::unzFile zip = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (zip == nullptr) return names;
  for (int rc = BrmZip::unzGoToFirstFile(zip); rc == BrmZip::kZipOk; rc = BrmZip::unzGoToNextFile(zip)) {
    char name[1024] = "";
    BrmZip::unz_file_info info{};
    if (BrmZip::unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == BrmZip::kZipOk)
      names.push_back(name);
  }
  BrmZip::unzClose(zip);
  return names;
}

inline std::string ZipText(const std::string& path, const std::string& entry) {
  BrmZip::unzFile zip = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (zip == nullptr) return "(no zip)";
  std::string text = "(absent)";
  if (BrmZip::unzLocateFile(zip, entry.c_str(), 1) == BrmZip::kZipOk && BrmZip::unzOpenCurrentFile(zip) == BrmZip::kZipOk) {
    text.clear();
    char buffer[4096];
    for (int n; (n = BrmZip::unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    if (BrmZip::unzCloseCurrentFile(zip) != BrmZip::kZipOk) text = "(bad entry)";
  }
  BrmZip::unzClose(zip);
  return text;
}

struct SavedPackage {
  // The bytes become the file name in a new folder.
  SavedPackage(const std::vector<uint8_t>& bytes, const std::string& name)
      : folder(officina::test::MakeTempDir()), work(officina::test::MakeTempDir()), path(folder + "/" + name),
        extender(work) {
    officina::test::WriteFileBytes(path, bytes);
    original = bytes;
    file.Init(path.c_str());
  }
  ~SavedPackage() { model.CloseFile(); }

  BrmResult Open(const char* password = nullptr) {
    unsigned flags = 0;
    VString text;
    const std::u16string wide = officina::test::Wide(password != nullptr ? password : "");
    text.SetString(reinterpret_cast<const unsigned short*>(wide.data()), static_cast<unsigned>(wide.size()),
                   VString::kEncodingUTF16LE);
    return model.OpenFile(&file, &extender, password != nullptr ? &text : nullptr, nullptr, nullptr, &flags);
  }
  // The word state counts one change, as an edit leaves it: the saves write the parts.
  void MarkEdited() {
    lettrino::DWordState* state = nullptr;
    ASSERT_EQ(NO_ERROR, model.GetWordStatePointer(&state));
    ASSERT_NE(nullptr, state);
    state->SetChangeNumbers(1, 1);
  }
  bool Edited() {
    bool edited = false;
    return model.GetFileEdited(&edited) == NO_ERROR && edited;
  }
  uint32_t Check() {
    ltn_file_signature signature{};
    model.GetFileSignature(&signature);
    return signature.check;
  }
  std::u16string MainText() {
    unsigned start = 0, end = 0;
    VString text;
    if (model.GetDomainRange(lettrino::kDomainMain, &start, &end) != NO_ERROR ||
        model.GetText(lettrino::kDomainMain, 0, end, &text) != NO_ERROR)
      return u"(unreadable)";
    std::u16string units;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
    return units;
  }
  // Working files of the document whose names a save uses for scratch.
  std::vector<std::string> ScratchLeft() const {
    std::vector<std::string> left;
    for (const std::string& name : xml_model_test::FolderEntries(work)) {
      for (const char* scratch : {"XMLContentTypes.xml", "DecryptedTempFile.brm", "EncryptCopyFile.brm",
                                  "EncryptedTempFile.brm"})
        if (name.find(scratch) != std::string::npos) left.push_back(name);
      // Siblings of a replacement or of the encryption's container.
      if (name.find('.') == 0 || name.find(".brm.") != std::string::npos) left.push_back(name);
    }
    return left;
  }

  std::string folder, work, path;
  std::vector<uint8_t> original;
  lettrino::test::FakeExtender extender;
  VFile file;
  SavingModel model;
};

}  // namespace xml_save_test
