// The find bar and the slide sorter over the engine's library, on presentations made by
// fixtures/make_find_slides.py: Return steps through the hits with the slide view following, the
// search goes on in the outline on Yes, and a sorted presentation saved is read back by
// LibreOffice in the new order. They skip while the engine stops short of the steps they need.
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/tests/support/ScriptedQuestions.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LNTRFindToolbar.h"
#include "lanternarium/LNTRSlideSorter.h"
#include "lanternarium/tests/engine/EngineWindowSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace lanternarium::engine_test;
using officina::test::RecordedFindMessages;
using officina::test::TakeInformationBoxes;

class FindAndSortEngineTest : public ScratchWindowTest {
 protected:
  // The fixture copied into the documents folder.
  QString Fixture(const char* name) {
    const QString source =
        QString::fromStdString(officina::test::SourceDir()) + "/lanternarium/tests/engine/fixtures/" + name;
    return CopyInto(source, scratch + "/docs/" + name);
  }

  // A shown window with the document opened.
  void Open(const QString& path) {
    window = ShownWindow(&questions);
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(0, window->OpenFileSlot(path));
  }
};

// The slide titles LibreOffice reads, in order.
QStringList LibreOfficeTitles(const QString& path) {
  return OracleLines("testsupport/lo_slide_texts.py", path, "T title ");
}

TEST_F(FindAndSortEngineTest, ReturnStepsThroughTheHitsAndTheOutlineGoesOnAfterYes) {
  const QString path = Fixture("find_slides.ppt");
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kDraws);
  ASSERT_NO_FATAL_FAILURE(Open(path));
  LNTRFindToolbar* bar = window->findToolbarWidget();
  auto recorded = std::make_unique<RecordedFindMessages>();
  RecordedFindMessages* told = recorded.get();
  bar->setMessages(std::move(recorded));
  window->findSlot();
  bar->findActionSlot("harvest");
  EXPECT_EQ(2, window->currentSlide());
  bar->findActionSlot("harvest");
  EXPECT_EQ(5, window->currentSlide());
  EXPECT_TRUE(told->shown.isEmpty());
  told->answers = {QMessageBox::Yes};
  bar->findActionSlot("harvest");
  ASSERT_FALSE(told->shown.isEmpty());
  EXPECT_EQ("Continue searching in Outline view?", told->shown.front());
  EXPECT_EQ(LNTR_VIEW_OUTLINE, bar->searchedView());
  lntr_view_mode mode = LNTR_VIEW_SLIDE;
  int32_t slide = -1;
  uint32_t start = 0;
  uint32_t end = 0;
  ASSERT_EQ(0u, window->documentFile()->getSelection(&mode, &slide, &start, &end));
  EXPECT_EQ(LNTR_VIEW_OUTLINE, mode);
  EXPECT_EQ(7u, end - start);
  EXPECT_TRUE(window->close());
}

TEST_F(FindAndSortEngineTest, ASortedPresentationIsReadBackInTheNewOrder) {
  const QString path = Fixture("find_slides.ppt");
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kEdits);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
  ASSERT_NO_FATAL_FAILURE(Open(path));
  {
    LNTRSlideSorter sorter(window.get(), window->documentFile());
    sorter.moveDownSlot();
    sorter.doneSlot();
  }
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  window->saveSlot();
  EXPECT_EQ((QStringList{"Agenda", "Opening", "Budget", "Staff", "Plans", "Close"}), LibreOfficeTitles(path));
  EXPECT_TRUE(window->close());
}

TEST_F(FindAndSortEngineTest, SortingSlidesWithTabbedTitlesInTheSlideViewPasses) {
  const QString path = Fixture("tabbed_titles.ppt");
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kEdits);
  ASSERT_NO_FATAL_FAILURE(Open(path));
  QString title;
  ASSERT_EQ(0u, window->documentFile()->slideTitle(1, &title));
  {
    LNTRSlideSorter sorter(window.get(), window->documentFile());
    sorter.moveDownSlot();
    sorter.doneSlot();
  }
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  QString moved;
  ASSERT_EQ(0u, window->documentFile()->slideTitle(0, &moved));
  EXPECT_EQ(title, moved);
  EXPECT_TRUE(window->close());
}

}  // namespace
