// Plain-text documents through the action manager's roads: a text file opens as a working binary
// document, takes an edit and is saved back in its own format and line ending; saved as a .doc it
// becomes one; a .doc saved as text becomes a text document; suspended and resumed it finds its
// working document again; closing removes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/KilledSession.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace text_document_roads_test {

struct RoadsExtender : test::FakeExtender {
  RoadsExtender() : FakeExtender(officina::test::MakeTempDir()) {}
  DAppState* GetAppState() override { return &state; }
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override { return VString::kEncodingWindows1252; }
  DAppState state;
};

std::vector<uint8_t> Utf16Be(const std::u16string& text) {
  std::vector<uint8_t> bytes = {0xFE, 0xFF};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c >> 8));
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
  }
  return bytes;
}

class TextDocumentRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NO_ERROR, manager.Init(&extender, &locale));
    extender.state.SetAppEditMode(DAppState::kEditModeNormal);
  }
  void TearDown() override { manager.CloseFile(); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(officina::test::WriteFileBytes(path, bytes));
    return path;
  }
  void Open(const std::string& path) {
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
    ASSERT_EQ(NO_ERROR, manager.OpenFile(&file, nullptr, &signature, nullptr));
  }
  DWordModelBase* Model() { return dynamic_cast<DWordModelBase*>(manager.GetModel()); }
  std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes));
    return bytes;
  }
  // The working documents of text files in the working folder.
  std::vector<std::string> WorkingDocuments() {
    std::vector<std::string> found;
    for (const std::string& name : officina::test::FilesIn(extender.Folder()))
      if (name.size() > 7 && name.compare(name.size() - 7, 7, "Txt.brm") == 0) found.push_back(name);
    return found;
  }

  RoadsExtender extender;
  LTNLocale locale;
  DActionManager manager;
  ltn_file_signature signature{};
  std::string folder = officina::test::MakeTempDir();
};

// A UTF-16 big-endian text with carriage return and line feed endings is written back the same way,
// without a line more: the file's last line ending is the document's last paragraph mark.
TEST_F(TextDocumentRoads, ATextFileOpensTakesAnEditAndIsSavedInItsOwnFormat) {
  const std::string path = Write("notes.txt", Utf16Be(u"First line\r\nSecond \u00E9\r\n"));
  Open(path);
  EXPECT_TRUE(manager.IsTextFile());
  EXPECT_EQ(LTN_FORMAT_TEXT_UTF16_BE, manager.GetOpenFormat());
  ASSERT_NE(nullptr, Model());
  EXPECT_EQ(test::MainText(Model()), u"First line\rSecond \u00E9\r");
  EXPECT_EQ(WorkingDocuments(), std::vector<std::string>{std::to_string(signature.id) + "Txt.brm"});
  ASSERT_EQ(NO_ERROR, test::TypeWord(Model(), 1, true));
  ASSERT_EQ(NO_ERROR, manager.SaveFile(&signature));
  EXPECT_EQ(Read(path), Utf16Be(test::Words(1) + u"First line\r\nSecond \u00E9\r\n"));
  EXPECT_EQ(NO_ERROR, manager.CloseFile());
  EXPECT_FALSE(manager.IsTextFile());
  EXPECT_EQ(WorkingDocuments(), std::vector<std::string>{});
}

TEST_F(TextDocumentRoads, SavedAsADocumentItBecomesOne) {
  Open(Write("plain.txt", {'o', 'n', 'e', '\n', 't', 'w', 'o'}));
  ASSERT_EQ(NO_ERROR, test::TypeWord(Model(), 1, true));
  VFile doc;
  ASSERT_EQ(NO_ERROR, doc.Init((folder + "/plain.doc").c_str()));
  ASSERT_EQ(NO_ERROR, manager.SaveFileAs(&doc, &signature, false, LTN_FORMAT_WORD_97));
  EXPECT_FALSE(manager.IsTextFile());
  EXPECT_EQ(WorkingDocuments(), std::vector<std::string>{});
  ASSERT_EQ(NO_ERROR, manager.CloseFile());
  // The text file is as it was; the document holds the edit.
  EXPECT_EQ(Read(folder + "/plain.txt"), (std::vector<uint8_t>{'o', 'n', 'e', '\n', 't', 'w', 'o'}));
  Open(folder + "/plain.doc");
  EXPECT_FALSE(manager.IsTextFile());
  EXPECT_EQ(test::MainText(Model()), test::Words(1) + u"one\rtwo\r");
}

TEST_F(TextDocumentRoads, ADocumentSavedAsTextBecomesATextDocument) {
  Open(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/plain.doc");
  const std::u16string text = test::MainText(Model());
  VFile target;
  ASSERT_EQ(NO_ERROR, target.Init((folder + "/plain.txt").c_str()));
  ASSERT_EQ(NO_ERROR, manager.SaveFileAs(&target, &signature, false, LTN_FORMAT_TEXT_UTF8_BOM));
  EXPECT_TRUE(manager.IsTextFile());
  EXPECT_EQ(LTN_FORMAT_TEXT_UTF8_BOM, manager.GetOpenFormat());
  // The text reopened: the same paragraphs.
  EXPECT_EQ(test::MainText(Model()), text);
  ASSERT_EQ(NO_ERROR, manager.CloseFile());
  EXPECT_EQ(WorkingDocuments(), std::vector<std::string>{});
}

TEST_F(TextDocumentRoads, ASuspendedTextDocumentResumesFromItsWorkingDocument) {
  const std::string path = Write("resumed.txt", {'a', 'b', 'c', '\r', '\n'});
  Open(path);
  ASSERT_EQ(NO_ERROR, test::TypeWord(Model(), 1, true));
  ASSERT_EQ(NO_ERROR, manager.SuspendFile());
  EXPECT_EQ(WorkingDocuments(), std::vector<std::string>{std::to_string(signature.id) + "Txt.brm"});
  VFile file;
  ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
  bool missing = false, recovered = false;
  ASSERT_EQ(NO_ERROR, manager.UnsuspendFile(&file, &signature, LTN_RECOVERY_UNSUSPEND, nullptr, &missing, &recovered));
  EXPECT_TRUE(manager.IsTextFile());
  EXPECT_EQ(test::MainText(Model()), test::Words(1) + u"abc\r");
  ASSERT_EQ(NO_ERROR, manager.SaveFile(&signature));
  const std::string expected = officina::test::Utf8(test::Words(1)) + "abc\r\n";
  EXPECT_EQ(Read(path), std::vector<uint8_t>(expected.begin(), expected.end()));
  ASSERT_EQ(NO_ERROR, manager.CloseFile());
  EXPECT_EQ(WorkingDocuments(), std::vector<std::string>{});
}

}  // namespace text_document_roads_test
}  // namespace lettrino
