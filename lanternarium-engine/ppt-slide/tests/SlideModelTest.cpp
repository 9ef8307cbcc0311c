#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt-slide/SlideOutline.h"
#include "lanternarium-engine/ppt-slide/tests/support/SlideBytes.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/messages/DListenerManager.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

// The engine's extender as a test sees it: working files in a private folder, one listener manager.
class EngineExtender final : public officina::test::BasicFakeExtender<IPlatformExtender> {
 public:
  int AddRef() override { return ++references; }
  int Release() override { return --references; }
  BrmResult CreateOleStreamStream(IBrmOleStreamStream**) override { return generalErrNotInitialized; }
  DOrlaScrollbarManager* GetScrollbarManager() override { return nullptr; }
  ILinuxClassFactory* GetClassFactory() override { return nullptr; }
  DListenerManager* GetListenerManager() override { return &listeners; }
  DAppStateBase* GetAppState() override { return nullptr; }
  DResourceManagerBase* GetResourceManager() override { return nullptr; }
  DListenerManager listeners;
  int references = 1;
};

struct OutlineItem {
  std::u16string text;
  int32_t level;
};

std::u16string Text(const VString* text) {
  const unsigned short* wide = text->GetWideStringPointer();
  return wide != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(wide), text->GetNumChars()) : u"";
}

TEST(SlideModel, OpensThroughTheModelInterfaceWithItsTextViews) {
  const test::SlideDeck deck = test::BuildSlideDeck(test::StandardDeckSpec());
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/deck.ppt";
  ASSERT_TRUE(test::WritePresentation(path, deck.fixture.document, deck.fixture.currentUser));
  EngineExtender extender;
  auto* file = new DPowerPointFile();
  IModel* model = file;
  VFile document;
  ASSERT_EQ(document.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(model->OpenFile(&document, &extender, nullptr, nullptr), NO_ERROR);

  // The outline: each slide's title (or an empty element at level -1) and its body paragraphs; title
  // paragraphs one level above their indent.
  const std::vector<std::vector<OutlineItem>> outlines = {
      {{u"Listed title", -1}, {u"First point", 0}, {u"Second point\vline", 0}},
      {{u"Own title", -1}, {u"Body one", 0}, {u"Body two", 0}},
      {{u"", -1}, {u"Only a body", 0}},
      {{u"", -1}},
  };
  uint32_t expectedOutline = 0;
  for (int32_t slide = 0; slide < 4; ++slide) {
    SlideOutlineData* items = nullptr;
    int32_t count = 0;
    ASSERT_EQ(model->GetSlideOutline(slide, &items, &count), NO_ERROR) << slide;
    ASSERT_EQ(static_cast<size_t>(count), outlines[slide].size()) << slide;
    for (int32_t k = 0; k < count; ++k) {
      EXPECT_TRUE(Text(items[k].text) == outlines[slide][k].text) << slide << " " << k;
      EXPECT_EQ(items[k].level, outlines[slide][k].level) << slide << " " << k;
      EXPECT_EQ(items[k].textBlock, 0x7FFF7FFFu) << slide << " " << k;
    }
    ASSERT_EQ(model->ReleaseSlideOutline(&items), NO_ERROR);
    EXPECT_EQ(items, nullptr);
  }
  // One entry a block, each its length and a separator: the title and the second block of slide 1
  // ("Listed title", 12, and 29), the title and two bodies of slide 2 (9, 8, 8), the missing title and
  // the body of slide 3 (0, 11), the missing title of slide 4.
  expectedOutline = 13 + 30 + 10 + 9 + 9 + 1 + 12 + 1;
  uint32_t count = 0;
  ASSERT_EQ(model->GetOutlineCharacterCount(&count), NO_ERROR);
  EXPECT_EQ(count, expectedOutline);
  ASSERT_EQ(model->GetNoteCharacterCount(&count), NO_ERROR);
  EXPECT_EQ(count, 21u + 3u);
  EXPECT_EQ(model->GetNoteCharacterCount(nullptr), generalErrInvalidParameter);
  SlideOutlineData* none = nullptr;
  int32_t items = 0;
  EXPECT_EQ(model->GetSlideOutline(4, &none, &items), ssdmErrSlideNotFound);
  EXPECT_EQ(model->GetSlideOutline(-1, &none, &items), ssdmErrSlideNotFound);
  EXPECT_EQ(model->FlattenPlaceholderText(nullptr), ssdmErrNotImplemented);

  // Slide count and a range selection, as the engine asks them; undo, redo and indents not yet.
  PptSelection selection{{0, 1, 2}, {0, 1, 5}};
  ASSERT_EQ(model->SetSelection(&selection), NO_ERROR);
  PptSelection back{};
  ASSERT_EQ(model->GetSelection(&back), NO_ERROR);
  EXPECT_TRUE(IsSelectionEqual(back, selection));
  uint32_t possible = 0;
  ASSERT_EQ(model->GetOptionalDataActions(0x04000000 | 0x20000000 | 0x80000000, &possible), NO_ERROR);
  EXPECT_EQ(possible, 0x24000000u);
  selection.end.offset = 2;
  ASSERT_EQ(model->SetSelection(&selection), NO_ERROR);
  possible = 0;
  ASSERT_EQ(model->GetOptionalDataActions(0x04000000, &possible), NO_ERROR);
  EXPECT_EQ(possible, 0u);

  // The slides the views read come through the interface too.
  ISlide* slide = nullptr;
  ASSERT_EQ(model->GetSlide(deck.slideIds[1], &slide), NO_ERROR);
  uint32_t blocks = 0;
  ASSERT_EQ(slide->GetTextBlockCount(&blocks), NO_ERROR);
  EXPECT_EQ(blocks, 6u);
  slide->Release();
  EXPECT_EQ(model->SaveFile(), ssdmErrNotImplemented);
  FileSignature signature{};
  ASSERT_EQ(model->GetFileSignature(&signature), NO_ERROR);
  EXPECT_NE(signature.id, 0u);
  EXPECT_EQ(signature.checksum, deck.fixture.document.size());

  ASSERT_EQ(model->CloseFile(), NO_ERROR);
  EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
  model->AddRef();
  model->Release();
  model->Release();
}

TEST(SlideModel, AFailedOpenThroughTheInterfaceLeavesNothing) {
  test::PptFixture broken = test::BuildSlideDeck(test::StandardDeckSpec()).fixture;
  // The second slide's container runs past the stream: the file opens, its text views cannot be built.
  test::Set32(&broken.document, broken.slideContainers[1] + 4, 0x7FFFFFF0);
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/broken.ppt";
  ASSERT_TRUE(test::WritePresentation(path, broken.document, broken.currentUser));
  EngineExtender extender;
  DPowerPointFile file;
  IModel* model = &file;
  VFile document;
  ASSERT_EQ(document.Init(path.c_str()), NO_ERROR);
  EXPECT_EQ(model->OpenFile(&document, &extender, nullptr, nullptr), oleErrCorruptFile);
  EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
  // Opened alone, the file hands out its readable slides; the broken one gives its code and no object.
  DPowerPointFile alone;
  ASSERT_EQ(alone.OpenFile(&document, &extender), NO_ERROR);
  ISlide* slide = reinterpret_cast<ISlide*>(0x1);
  EXPECT_EQ(alone.GetSlide(test::kFirstSlideId + 1, &slide), oleErrCorruptFile);
  EXPECT_EQ(slide, nullptr);
  ASSERT_EQ(alone.GetSlide(test::kFirstSlideId, &slide), NO_ERROR);
  slide->Release();
  alone.CloseFile();
}

}  // namespace
}  // namespace lanternarium
