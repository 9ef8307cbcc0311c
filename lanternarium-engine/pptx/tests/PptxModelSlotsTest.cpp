// The package model behind the model interface: the read queries on an opened package, copies and
// save-as of the document's own bytes (an encrypted package stays encrypted), and the operations that
// wait for the slides answering ssdmErrNotImplemented.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/tests/PptxFixtures.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace pptx_model_slots_test {

using lanternarium::DXmlPowerPointFile;
using lanternarium::pptx_test::Fixture;

// A file that cannot be read fails the test with its path, but the function still returns, so the
// caller goes on with whatever bytes it has.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes)) << path;
  return bytes;
}

// Opens a model in the constructor and closes it in the destructor. The code of the open is kept
// in result, since a constructor cannot stop the test; each test must check it before using the
// model.
struct Opened {
  officina::test::FakeExtender extender;
  DXmlPowerPointFile* model = new DXmlPowerPointFile();
  BrmResult result;
  explicit Opened(const std::string& path, const char16_t* password = nullptr) {
    VFile file;
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    VString text;
    // The password is passed on as UTF-16 units; without one the model gets a null pointer, not an
    // empty string.
    if (password != nullptr)
      EXPECT_EQ(text.SetString(reinterpret_cast<const uint16_t*>(password), 0x7FFF7FFF, VString::kEncodingUTF16LE),
                NO_ERROR);
    result = model->OpenFile(&file, &extender, password != nullptr ? &text : nullptr, nullptr);
  }
  ~Opened() {
    // Only a model that opened is closed, but it is released either way. The folder is checked
    // last, when no working file may be left, even after a failed open.
    if (result == NO_ERROR) EXPECT_EQ(model->CloseFile(), NO_ERROR);
    model->Release();
    EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
  }
};

TEST(PptxModelSlots, ReadQueries) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  {
    // Before the open.
    DXmlPowerPointFile* model = new DXmlPowerPointFile();
    uint16_t count = 7;
    EXPECT_EQ(model->GetSlideCount(&count, false), generalErrNotInitialized);
    lanternarium::PptSelection selection{};
    // Unlike the slide count, the selection can be asked for before the open: the call succeeds
    // and gives a selection that is not valid.
    EXPECT_EQ(model->GetSelection(&selection), NO_ERROR);
    EXPECT_FALSE(lanternarium::IsValidSelection(&selection));
    EXPECT_EQ(model->GetPresentationPart(), nullptr);
    model->Release();
  }
  Opened o(Fixture("plain.pptx"));
  ASSERT_EQ(o.result, NO_ERROR);
  uint16_t count = 0;
  ASSERT_EQ(o.model->GetSlideCount(&count, true), NO_ERROR);
  EXPECT_EQ(count, 1u);
  uint32_t id = 0;
  // GetSlideID takes a zero-based index, while GetSlideTitle and GetSlide take the id, here 256.
  // With one slide, index 1 is already out of range.
  ASSERT_EQ(o.model->GetSlideID(0, &id, false), NO_ERROR);
  EXPECT_EQ(id, 256u);
  EXPECT_EQ(o.model->GetSlideID(1, &id, false), ssdmErrInvalidSlideIndex);
  uint32_t width = 0, height = 0;
  ASSERT_EQ(o.model->GetDefaultSlideDimensions(&width, &height), NO_ERROR);
  // In master units of 1/576 inch: 5760 by 4320 is 10 by 7.5 inches.
  EXPECT_EQ(width, 5760u);
  EXPECT_EQ(height, 4320u);
  // Both outputs may be null.
  EXPECT_EQ(o.model->GetDefaultSlideDimensions(nullptr, nullptr), NO_ERROR);
  VString title;
  ASSERT_EQ(o.model->GetSlideTitle(256, &title), NO_ERROR);
  // A slide without a title succeeds with empty text; only an unknown id is an error.
  EXPECT_EQ(title.GetNumChars(), 0u);
  EXPECT_EQ(o.model->GetSlideTitle(257, &title), ssdmErrSlideNotFound);
  lanternarium::FileSignature signature{};
  ASSERT_EQ(o.model->GetFileSignature(&signature), NO_ERROR);
  EXPECT_EQ(std::to_string(signature.id), o.model->GetUniqueId());
  // The checksum field holds the package's size in bytes, not a sum over its content.
  EXPECT_EQ(signature.checksum, Bytes(Fixture("plain.pptx")).size());
  bool edited = true;
  EXPECT_EQ(o.model->GetFileEdited(&edited), NO_ERROR);
  EXPECT_FALSE(edited);
  // Starts with all bits set, so the 0 must have been stored by the call.
  uint32_t actions = 0xFFFFFFFF;
  EXPECT_EQ(o.model->GetOptionalDataActions(0xFC000000, &actions), NO_ERROR);
  EXPECT_EQ(actions, 0u);
  // What waits for the slides themselves.
  lanternarium::ISlide* slide = nullptr;
  EXPECT_EQ(o.model->GetSlide(256, &slide), ssdmErrNotImplemented);
  EXPECT_EQ(o.model->InsertSlide(), ssdmErrNotImplemented);
  EXPECT_EQ(o.model->SaveFile(), ssdmErrNotImplemented);
  EXPECT_EQ(o.model->Undo(), ssdmErrNotImplemented);
}

TEST(PptxModelSlots, CopiesAndSaveAsWriteTheDocumentsOwnBytes) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  const std::string scratch = officina::test::MakeTempDir();
  for (const char* name : {"plain.pptx", "secret.pptx"}) {
    const std::string source = scratch + "/" + name;
    // The test works on a copy because the save-as below deletes the file the document was opened
    // from, and the fixture folder is shared by every case.
    ASSERT_TRUE(officina::test::WriteFileBytes(source, Bytes(Fixture(name))));
    Opened o(source, std::string(name) == "secret.pptx" ? lanternarium::pptx_test::kSecretPassword : nullptr);
    ASSERT_EQ(o.result, NO_ERROR) << name;
    VFile copy;
    ASSERT_EQ(copy.Init((scratch + "/copy-" + name).c_str()), NO_ERROR);
    ASSERT_EQ(o.model->CopyFileAs(&copy), NO_ERROR) << name;
    // An encrypted package is copied as it is, never as its decrypted working copy.
    EXPECT_EQ(Bytes(scratch + "/copy-" + name), Bytes(source)) << name;
    VFile saved;
    ASSERT_EQ(saved.Init((scratch + "/saved-" + name).c_str()), NO_ERROR);
    ASSERT_EQ(o.model->SaveFileAs(&saved, true), NO_ERROR) << name;
    // Compared with the fixture, since the source no longer exists after the save.
    EXPECT_EQ(Bytes(scratch + "/saved-" + name), Bytes(Fixture(name))) << name;
    EXPECT_FALSE(std::ifstream(source).good()) << name << ": the old file is deleted";
    // The document is now the saved file: a copy is made from it.
    VFile again;
    ASSERT_EQ(again.Init((scratch + "/again-" + name).c_str()), NO_ERROR);
    ASSERT_EQ(o.model->CopyFileAs(&again), NO_ERROR) << name;
    EXPECT_EQ(Bytes(scratch + "/again-" + name), Bytes(Fixture(name))) << name;
  }
}

}  // namespace pptx_model_slots_test
