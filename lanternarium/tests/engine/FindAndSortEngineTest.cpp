// The find bar and the slide sorter over the engine's library, on presentations made by
// fixtures/make_find_slides.py: Return steps through the hits with the slide view following, the
// search goes on in the outline on Yes, the bar ignores case and finds parts of words while the
// engine's match-case and whole-word options narrow the hits, and a sorted presentation saved is
// read back by LibreOffice in the new order. They skip while the engine stops short of the steps
// they need.
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

  // The slides the find bar shows for the text, Return after Return from the first slide until
  // the bar asks how to go on (answered No).
  std::vector<int> FindBarHits(const QString& text) {
    LNTRFindToolbar* bar = window->findToolbarWidget();
    auto recorded = std::make_unique<RecordedFindMessages>();
    RecordedFindMessages* told = recorded.get();
    bar->setMessages(std::move(recorded));
    window->goToSlide(0);
    window->findSlot();
    QSignalSpy shown(bar, &LNTRFindToolbar::slideChanged);
    for (int step = 0; step < kMostSteps && told->shown.isEmpty(); ++step) bar->findActionSlot(text);
    EXPECT_FALSE(told->shown.isEmpty()) << "the run never ended";
    std::vector<int> slides;
    for (const QList<QVariant>& signal : shown) slides.push_back(signal.at(0).toInt());
    bar->closeActionTrigger();
    return slides;
  }

  // The slides a slide-view find run over the window's document hits for the text with the options.
  std::vector<int> EngineHits(const QString& text, lntr_find_replace_flags options) {
    DLNTRFile* file = window->documentFile();
    std::vector<int> slides;
    EXPECT_EQ(0u, file->initializeFindReplace(LNTR_VIEW_SLIDE, 0, 0x24));
    EXPECT_EQ(0u, file->setFindReplaceParameters(text, QString(), options));
    for (int step = 0; step < kMostSteps; ++step) {
      lntr_find_status status = LNTR_FIND_NOT_FOUND;
      lntr_find_result found{};
      EXPECT_EQ(0u, file->findNext(&status, &found));
      if (status != LNTR_FIND_FOUND) break;
      slides.push_back(static_cast<int>(found.slide));
    }
    file->endFindReplace();
    return slides;
  }

  static constexpr int kMostSteps = 12;
};

// The find options of the engine.
constexpr lntr_find_replace_flags kMatchCase = 0x1;
constexpr lntr_find_replace_flags kWholeWord = 0x2;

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

// The find bar searches without options, as its user does: case does not matter and a part of a
// word is a hit.
TEST_F(FindAndSortEngineTest, TheFindBarIgnoresCaseAndFindsPartsOfWords) {
  const QString path = Fixture("find_slides.ppt");
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kDraws);
  ASSERT_NO_FATAL_FAILURE(Open(path));
  const struct {
    const char* text;
    std::vector<int> slides;
  } cases[] = {
      {"harvest", {2, 5}}, {"HARVEST", {2, 5}}, {"Staff", {1, 3}}, {"PLANS", {1, 4}},
      {"pick", {3, 3}},    {"arvest", {2, 5}},  {"orchard", {4}},  {"acorn", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.slides, FindBarHits(c.text)) << c.text;
  EXPECT_TRUE(window->close());
}

// The engine's options over the same document: case matters only with match case, and a word
// inside another word is no whole-word hit.
TEST_F(FindAndSortEngineTest, MatchCaseAndWholeWordChooseTheHits) {
  const QString path = Fixture("find_slides.ppt");
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kDraws);
  ASSERT_NO_FATAL_FAILURE(Open(path));
  const struct {
    const char* text;
    lntr_find_replace_flags options;
    std::vector<int> slides;
  } cases[] = {
      {"Harvest", 0, {2, 5}},
      {"Harvest", kMatchCase, {}},
      {"harvest", kMatchCase, {2, 5}},
      {"staff", kMatchCase, {1}},
      {"Staff", kMatchCase, {3}},
      {"Staff", kWholeWord, {1, 3}},
      {"pick", kWholeWord, {3}},
      {"picker", kWholeWord, {}},
      {"pickers", kWholeWord, {3}},
      {"PICKERS", kWholeWord, {3}},
      {"PICKERS", kWholeWord | kMatchCase, {}},
      {"arvest", kWholeWord, {}},
      {"field", kWholeWord, {4}},
      {"Plans", kWholeWord | kMatchCase, {4}},
      {"plans", kWholeWord | kMatchCase, {1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.slides, EngineHits(c.text, c.options)) << c.text << " with options " << c.options;
  }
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
