// Pointer selection and the edit road of the document view on a fake document laid out with fixed
// glyph metrics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "lettrino-engine/tests/support/ViewLayout.h"
#include "lettrino-engine/view/DLTNView.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace viewpointertest {

using test::FakeExtender;
using testing::FakeDataProvider;
using testing::LayoutHarness;

struct RecordingChanger : ISelectionChanger {
  BrmResult SetSelection(DomainType story, unsigned count, const DSelection* selections, SelectionSourceType,
                         unsigned, unsigned) override {
    last = {story, count == 1 ? selections[0] : DSelection{0, 0}};
    ++calls;
    return NO_ERROR;
  }
  std::pair<DomainType, DSelection> last{kDomainNone, {0, 0}};
  int calls = 0;
};

struct Broadcasts {
  std::vector<ltn_update_command> commands;
};

void RecordCommands(ltn_pagination*, const ltn_update_command* commands, uint32_t count, void* user) {
  for (uint32_t i = 0; i < count; ++i) static_cast<Broadcasts*>(user)->commands.push_back(commands[i]);
}

// A fake document of the given text laid out in one view.
class LaidOutView : public ::testing::Test {
 protected:
  explicit LaidOutView(const char* text) : extender(officina::test::MakeTempDir()), doc(text) {}
  void SetUp() override {
    ASSERT_EQ(NO_ERROR, view.Init(&doc, &changer, &extender));
    ASSERT_EQ(NO_ERROR, lettrino::testing::LayOutView(&view, harness.manager, 1, this, &pagination));
  }
  // A point just inside the character at offset (nearer its left edge).
  DPoint At(uint32_t offset) {
    CaretLocation here;
    EXPECT_EQ(NO_ERROR, pagination->GetLocationOfCharOffset(0, offset, false, &here));
    return DPoint{here.x + 1, here.lineTop + 2};
  }

  FakeExtender extender;
  FakeDataProvider doc;
  RecordingChanger changer;
  LayoutHarness harness;
  DLTNView view;
  DPagination* pagination = nullptr;
};

class ViewPointer : public LaidOutView {
 protected:
  // "alpha beta gamma" (0-16) ends the first paragraph; the second starts at 17.
  ViewPointer() : LaidOutView("alpha beta gamma\rsecond words here\r") {}
};

TEST_F(ViewPointer, TapsSelectByTheirCount) {
  struct Case {
    const char* name;
    uint32_t clickCount, flags, offset;
    DSelection expected;
  };
  const Case cases[] = {
      {"one tap: a caret", 1, 0, 7, {7, 7}},
      {"two taps: the word", 2, 0, 7, {6, 11}},
      {"three taps: the paragraph", 3, 0, 7, {0, 17}},
      {"two taps, plain caret: the word's start", 2, 4, 7, {6, 6}},
      {"two taps in the second paragraph", 2, 0, 19, {17, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool changed = false;
    ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, c.clickCount, c.flags, At(c.offset), &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(kDomainMain, changer.last.first);
    EXPECT_EQ(c.expected.start, changer.last.second.start);
    EXPECT_EQ(c.expected.end, changer.last.second.end);
    EXPECT_EQ(NO_ERROR, view.MouseUp(pagination, At(c.offset), &changed));
  }
  // Another button does nothing.
  const int calls = changer.calls;
  bool changed = false;
  EXPECT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 1, 1, 0, At(3), &changed));
  EXPECT_EQ(calls, changer.calls);
}

TEST_F(ViewPointer, DragsExtendByTheUnitBothWays) {
  bool changed = false;
  // A word drag forward from "beta" into "second": from the word's start to the end of "second".
  ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 2, 0, At(7), &changed));
  ASSERT_EQ(NO_ERROR, view.MouseMove(pagination, At(19), &changed));
  EXPECT_EQ(6u, changer.last.second.start);
  EXPECT_EQ(24u, changer.last.second.end);
  EXPECT_EQ(NO_ERROR, view.MouseUp(pagination, At(19), &changed));
  // A character drag backward: the selection runs from the anchor back to the point.
  ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, At(19), &changed));
  ASSERT_EQ(NO_ERROR, view.MouseMove(pagination, At(3), &changed));
  EXPECT_EQ(19u, changer.last.second.start);
  EXPECT_EQ(3u, changer.last.second.end);
  EXPECT_EQ(NO_ERROR, view.MouseUp(pagination, At(3), &changed));
  // A move after the gesture ended still extends from the kept anchor; before any down nothing.
  DLTNView fresh;
  ASSERT_EQ(NO_ERROR, fresh.Init(&doc, &changer, &extender));
  changed = true;
  EXPECT_EQ(NO_ERROR, fresh.MouseMove(pagination, At(3), &changed));
  EXPECT_FALSE(changed);
}

// "ab", three rows of three 90-pixel cells "a1\ab1\ac1\a\a" (row r at 3 + 10 r, its cells 3
// long), "end": the first cell of the second row continues a vertical merge.
class ViewPointerTables : public LaidOutView {
 protected:
  ViewPointerTables() : LaidOutView("ab\ra1\ab1\ac1\a\aa2\ab2\ac2\a\aa3\ab3\ac3\a\aend\r") {
    const int32_t k = harness.manager->Metrics().tableTwipsPerPixel;
    for (unsigned r = 0; r < 3; ++r) {
      wdSmallTAP row;
      row.itcMac = 3;
      for (int i = 0; i <= 3; ++i) row.rgdxaCenter[i] = static_cast<int16_t>(i * 90 * k);
      if (r == 1) row.rgtc[0].words[0] = 0x20;
      doc.AddRow(3 + 10 * r, 13 + 10 * r, 1, row);
    }
  }
};

// A drag stays by characters inside a cell, takes whole cells once it reaches another cell of the
// row and whole rows once it reaches another row (from the merged cell's row up to the row where
// the merge starts); from text into the table, the table side takes whole rows. Both ways.
TEST_F(ViewPointerTables, DragsTakeWholeCellsAndWholeRows) {
  struct Case {
    const char* name;
    uint32_t from, to;
    DSelection expected;
  };
  const Case cases[] = {
      {"inside a cell: characters", 3, 4, {3, 4}},
      {"into the next cell: both cells", 3, 7, {3, 9}},
      {"across the row's cells", 4, 10, {3, 12}},
      {"back into the cell before: both, backward", 7, 4, {9, 3}},
      {"into the next row: both rows", 4, 17, {3, 23}},
      {"up a row: both rows, backward", 17, 7, {23, 3}},
      {"from a row whose first cell continues a merge: from the merge's first row", 17, 27, {3, 33}},
      {"from the text above into a cell: the text and the row", 1, 7, {1, 13}},
      {"from a cell back into the text above: the row and the text", 17, 1, {23, 1}},
      {"from the text below back into the table", 34, 24, {34, 23}},
  };
  struct Tap {
    uint32_t at, clicks;
    DSelection expected;
  };
  // Two taps take the word, three the paragraph, each clipped to the cell (its mark is the word's
  // trailing space).
  for (const Tap& t : {Tap{7, 2, {6, 9}}, Tap{7, 3, {6, 9}}}) {
    SCOPED_TRACE(t.clicks);
    bool changed = false;
    ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, t.clicks, 0, At(t.at), &changed));
    EXPECT_EQ(t.expected.start, changer.last.second.start);
    EXPECT_EQ(t.expected.end, changer.last.second.end);
    ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, At(t.at), &changed));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool changed = false;
    ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, At(c.from), &changed));
    ASSERT_EQ(NO_ERROR, view.MouseMove(pagination, At(c.to), &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(c.expected.start, changer.last.second.start);
    EXPECT_EQ(c.expected.end, changer.last.second.end);
    ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, At(c.to), &changed));
  }
}

// A protected run ("beta", 6-10) is taken whole by a tap and by either end of a drag; a plain-caret
// tap stays at its start. Outside the edit modes a tap on a tracked change takes the change; in
// modes 0 and 4 a double tap is a caret. A range has no caret rectangle; a caret has one.
TEST_F(ViewPointer, ProtectedRunsAndTrackedChangesAreTakenWhole) {
  doc.Protect(6, 10);
  struct Case {
    const char* name;
    uint32_t from, to, flags;
    DSelection expected;
  };
  const Case cases[] = {
      {"a tap inside the run", 8, 8, 0, {6, 10}},
      {"a plain-caret tap inside it", 8, 8, 4, {6, 6}},
      {"a drag ending inside it", 1, 8, 0, {1, 10}},
      {"a backward drag ending inside it", 14, 8, 0, {14, 6}},
      {"a drag starting inside it", 8, 12, 0, {6, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool changed = false;
    ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, c.flags, At(c.from), &changed));
    if (c.to != c.from) ASSERT_EQ(NO_ERROR, view.MouseMove(pagination, At(c.to), &changed));
    EXPECT_EQ(c.expected.start, changer.last.second.start);
    EXPECT_EQ(c.expected.end, changer.last.second.end);
    ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, At(c.to), &changed));
  }
  // Selecting characters outside the edit modes, a tap on a tracked change takes the change.
  DAppState state;
  extender.SetAppState(&state);
  doc.revisions = {{12, 16, 2, 0}};
  for (const auto mode : {DAppState::kEditModeCharacterSelect, DAppState::kEditModeNormal}) {
    SCOPED_TRACE(mode);
    state.SetAppEditMode(mode);
    bool changed = false;
    ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, At(13), &changed));
    const DSelection expected = mode == DAppState::kEditModeNormal ? DSelection{13, 13} : DSelection{12, 16};
    EXPECT_EQ(expected.start, changer.last.second.start);
    EXPECT_EQ(expected.end, changer.last.second.end);
    ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, At(13), &changed));
  }
  // In modes 0 and 4 a double tap places a caret; in mode 3 it takes the word.
  doc.revisions.clear();
  const std::pair<DAppState::AppEditMode, DSelection> doubleTaps[] = {
      {DAppState::kEditModeCharacterSelect, {13, 13}},
      {DAppState::kEditModeSpellCheck, {13, 13}},
      {DAppState::kEditModeNormal, {11, 16}},
  };
  for (const auto& tap : doubleTaps) {
    SCOPED_TRACE(tap.first);
    state.SetAppEditMode(tap.first);
    bool changed = false;
    ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 2, 0, At(13), &changed));
    EXPECT_EQ(tap.second.start, changer.last.second.start);
    EXPECT_EQ(tap.second.end, changer.last.second.end);
    ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, At(13), &changed));
  }
  extender.SetAppState(nullptr);
  ltn_view_mode mode = LTN_VIEW_MODE_NONE;
  ofc_rect rect{};
  doc.selections = {{1, 4}};
  ASSERT_EQ(NO_ERROR, view.GetCursorLocation(pagination, &mode, &rect));
  EXPECT_EQ((std::vector<int32_t>{-1, -1, -1, -1}), (std::vector<int32_t>{rect.x, rect.y, rect.width, rect.height}));
  doc.selections = {{3, 3}};
  ASSERT_EQ(NO_ERROR, view.GetCursorLocation(pagination, &mode, &rect));
  EXPECT_EQ(At(3).x - 1, rect.x);
  EXPECT_GT(rect.height, 0);
}

// The model's edit message reaches the view: the pagination is brought up to date and callback 2
// receives its commands.
TEST_F(ViewPointer, EditMessagesRelayoutAndBroadcast) {
  Broadcasts seen;
  ASSERT_EQ(NO_ERROR, view.RegisterCallback(LTN_CALLBACK_UPDATE_COMMANDS,
                                            reinterpret_cast<ltn_callback>(&RecordCommands), &seen));
  int32_t before = 0, after = 0;
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, 0, &before));
  ASSERT_EQ(NO_ERROR, doc.EditAndNotify(extender.GetListenerManager(), kDomainMain, 5, 0, "\r"));
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, 0, &after));
  DLineInfo line;
  ASSERT_EQ(NO_ERROR, pagination->GetLineInfoForChar(0, 0, &line));
  EXPECT_EQ(before + line.height, after);
  ASSERT_EQ(2u, seen.commands.size());
  EXPECT_EQ(0u, seen.commands[0].kind);
  EXPECT_EQ(line.height, seen.commands[0].delta);
  EXPECT_EQ(1u, seen.commands[1].kind);
  EXPECT_EQ((std::pair<uint32_t, uint32_t>{6, 6}), (std::pair<uint32_t, uint32_t>{line.end, line.end}));
}

// Laying every story out again (the revisions' display changed) takes what the model now shows:
// with the first paragraph's end hidden since, the view holds the one line a fresh layout makes,
// and the program hears of the redrawn lines.
TEST_F(ViewPointer, StoriesAreLaidOutAgainWithWhatTheModelShowsNow) {
  Broadcasts seen;
  ASSERT_EQ(NO_ERROR, view.RegisterCallback(LTN_CALLBACK_UPDATE_COMMANDS,
                                            reinterpret_cast<ltn_callback>(&RecordCommands), &seen));
  int32_t before = 0, same = 0, after = 0, fresh = 0;
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, 0, &before));
  ASSERT_EQ(NO_ERROR, view.RelayoutStories());
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, 0, &same));
  EXPECT_EQ(before, same);
  EXPECT_FALSE(seen.commands.empty()) << "the lines are drawn again";
  doc.Hide(5, 17);
  ASSERT_EQ(NO_ERROR, view.RelayoutStories());
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, 0, &after));
  DLTNView again;
  DPagination* laidOut = nullptr;
  ASSERT_EQ(NO_ERROR, again.Init(&doc, &changer, &extender));
  ASSERT_EQ(NO_ERROR, lettrino::testing::LayOutView(&again, harness.manager, 1, nullptr, &laidOut));
  ASSERT_EQ(NO_ERROR, again.GetViewHeight(laidOut, 0, &fresh));
  EXPECT_LT(fresh, before);
  EXPECT_EQ(fresh, after);
}

// The text boxes are laid out again too, each within its own box: a paragraph end hidden in the
// second box since the layout joins its two paragraphs, as a fresh layout does, and the first box
// keeps its lines.
TEST(ViewRelayoutTextboxes, EveryBoxTakesWhatTheModelShowsNow) {
  FakeExtender extender(officina::test::MakeTempDir());
  FakeDataProvider doc("main text\r");
  std::string boxes = "first box words";
  doc.AddTextbox(0, static_cast<unsigned>(boxes.size()));
  boxes += "\r";
  const auto second = static_cast<unsigned>(boxes.size());
  boxes += "second box\rand its tail";
  doc.AddTextbox(second, static_cast<unsigned>(boxes.size()));
  boxes += "\r";
  doc.SetStory(kDomainTextbox, boxes);
  const uint32_t modes = (1u << LTN_VIEW_MODE_MAIN) | (1u << LTN_VIEW_MODE_TEXTBOXES);
  RecordingChanger changer;
  LayoutHarness harness;
  DLTNView view;
  DPagination* pagination = nullptr;
  ASSERT_EQ(NO_ERROR, view.Init(&doc, &changer, &extender));
  ASSERT_EQ(NO_ERROR, lettrino::testing::LayOutView(&view, harness.manager, modes, &doc, &pagination));
  Broadcasts seen;
  ASSERT_EQ(NO_ERROR, view.RegisterCallback(LTN_CALLBACK_UPDATE_COMMANDS,
                                            reinterpret_cast<ltn_callback>(&RecordCommands), &seen));
  int32_t before = 0, after = 0, fresh = 0;
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, LTN_VIEW_MODE_TEXTBOXES, &before));
  const unsigned mark = second + 10;
  doc.Hide(kDomainTextbox, mark, mark + 1);
  ASSERT_EQ(NO_ERROR, view.RelayoutStories());
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, LTN_VIEW_MODE_TEXTBOXES, &after));
  bool boxesRedrawn = false;
  for (const ltn_update_command& command : seen.commands) boxesRedrawn |= command.view == LTN_VIEW_MODE_TEXTBOXES;
  EXPECT_TRUE(boxesRedrawn) << "the program hears of the boxes' lines";
  DLTNView again;
  DPagination* laidOut = nullptr;
  ASSERT_EQ(NO_ERROR, again.Init(&doc, &changer, &extender));
  ASSERT_EQ(NO_ERROR, lettrino::testing::LayOutView(&again, harness.manager, modes, nullptr, &laidOut));
  ASSERT_EQ(NO_ERROR, again.GetViewHeight(laidOut, LTN_VIEW_MODE_TEXTBOXES, &fresh));
  EXPECT_LT(fresh, before);
  EXPECT_EQ(fresh, after);
  for (uint32_t offset : {0u, 6u, second, second + 12, second + 20}) {
    SCOPED_TRACE(offset);
    CaretLocation got, want;
    ASSERT_EQ(NO_ERROR, pagination->GetLocationOfCharOffset(LTN_VIEW_MODE_TEXTBOXES, offset, false, &got));
    ASSERT_EQ(NO_ERROR, laidOut->GetLocationOfCharOffset(LTN_VIEW_MODE_TEXTBOXES, offset, false, &want));
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.lineTop, got.lineTop);
  }
}

// One line: "one " 0-3, a text box anchor at 4, " two " 5-9, an object at 10, " " 11, a picture
// at 12.
class ViewClickInfo : public ::testing::Test {
 protected:
  ViewClickInfo() : extender(officina::test::MakeTempDir()), doc("one X two Y Z three\r") {
    doc.SetShape(4, IDataProvider::kShapeTextbox, GraphicType{0, 0, 0, 0, nullptr});
    doc.SetShape(10, IDataProvider::kShapeOther, GraphicType{0, 0, 0, 0, nullptr});
    doc.SetPicture(12, GraphicType{7, GraphicType::kNone, 1440, 1440, nullptr});
    doc.AddTextbox(20, 31);
  }
  void SetUp() override {
    ASSERT_EQ(NO_ERROR, view.Init(&doc, &changer, &extender));
    ASSERT_EQ(NO_ERROR, lettrino::testing::LayOutView(&view, harness.manager, 1, nullptr, &pagination));
  }

  FakeExtender extender;
  FakeDataProvider doc;
  RecordingChanger changer;
  LayoutHarness harness;
  DLTNView view;
  DPagination* pagination = nullptr;
};

// What a tap finds: a text box anchor leads to its box, an object shape and a picture without its
// image are objects, plain text is nothing; a point outside the view finds nothing either.
TEST_F(ViewClickInfo, AnchorsObjectsAndPlainText) {
  struct Case {
    uint32_t offset;
    ltn_click_info expected;
  };
  const Case cases[] = {
      {1, {LTN_CLICK_NONE, 0, 0, 0, 0}},
      {4, {LTN_CLICK_TEXTBOX, LTN_VIEW_MODE_TEXTBOXES, 1, 20, 31}},
      {7, {LTN_CLICK_NONE, 0, 0, 0, 0}},
      {10, {LTN_CLICK_OBJECT, 0, 0, 0, 0}},
      {12, {LTN_CLICK_OBJECT, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    CaretLocation here;
    ASSERT_EQ(NO_ERROR, pagination->GetLocationOfCharOffset(0, c.offset, false, &here));
    ltn_click_info info{LTN_CLICK_EXTERNAL_HYPERLINK, 9, 9, 9, 9};
    ASSERT_EQ(NO_ERROR, view.GetClickInfo(pagination, LTN_VIEW_MODE_MAIN, here.x + 2, here.lineTop + 2, &info));
    EXPECT_EQ(c.expected.kind, info.kind);
    EXPECT_EQ(c.expected.target, info.target);
    EXPECT_EQ(c.expected.textboxId, info.textboxId);
    EXPECT_EQ(c.expected.targetStart, info.targetStart);
    EXPECT_EQ(c.expected.targetEnd, info.targetEnd);
  }
  EXPECT_EQ(generalErrInvalidParameter, view.GetClickInfo(pagination, LTN_VIEW_MODE_MAIN, 0, 0, nullptr));
  DPagination stranger;
  ltn_click_info info{};
  EXPECT_EQ(wpViewErrInvalidParam, view.GetClickInfo(&stranger, LTN_VIEW_MODE_MAIN, 0, 0, &info));
}


// The clickable regions of the same line: under a point (plain text is refused), and walking on
// from one region to the next or back; each region's rectangle holds the point its tap used.
TEST_F(ViewClickInfo, RegionsUnderAPointAndWalkingOnBothWays) {
  auto at = [&](uint32_t offset) {
    CaretLocation here;
    EXPECT_EQ(NO_ERROR, pagination->GetLocationOfCharOffset(0, offset, false, &here));
    return DPoint{here.x + 2, here.lineTop + 2};
  };
  auto holds = [](const ltn_click_region& region, const DPoint& point) {
    for (uint32_t i = 0; i < region.count; ++i) {
      const ofc_rect& r = region.rects[i];
      if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height) return true;
    }
    return false;
  };
  struct Case {
    const char* name;
    BrmResult (DLTNView::*query)(DPagination*, ltn_view_mode, int32_t, int32_t, ltn_click_region*);
    uint32_t from;
    BrmResult result;
    ltn_click_type kind;
    uint32_t found;  // the character whose tap point the region holds
  };
  const auto current = &DLTNView::GetCurrentClickRegion;
  const auto next = &DLTNView::GetNextClickRegion;
  const auto previous = &DLTNView::GetPreviousClickRegion;
  const Case cases[] = {
      {"plain text", current, 1, wpViewErrItemNotFound, LTN_CLICK_NONE, 0},
      {"text box anchor", current, 4, NO_ERROR, LTN_CLICK_TEXTBOX, 4},
      {"object", current, 10, NO_ERROR, LTN_CLICK_OBJECT, 10},
      {"picture without image", current, 12, NO_ERROR, LTN_CLICK_OBJECT, 12},
      {"next from text", next, 1, NO_ERROR, LTN_CLICK_TEXTBOX, 4},
      {"next from a region", next, 4, NO_ERROR, LTN_CLICK_OBJECT, 10},
      {"next from the text between", next, 11, NO_ERROR, LTN_CLICK_OBJECT, 12},
      {"none after the last", next, 12, NO_ERROR, LTN_CLICK_NONE, 0},
      {"previous from text", previous, 16, NO_ERROR, LTN_CLICK_OBJECT, 12},
      {"previous from a region", previous, 10, NO_ERROR, LTN_CLICK_TEXTBOX, 4},
      {"none before the first", previous, 4, NO_ERROR, LTN_CLICK_NONE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DPoint point = at(c.from);
    ltn_click_region region{LTN_CLICK_INTERNAL_HYPERLINK, {}, 9};
    EXPECT_EQ(c.result, (view.*c.query)(pagination, LTN_VIEW_MODE_MAIN, point.x, point.y, &region));
    EXPECT_EQ(c.kind, region.kind);
    if (c.kind == LTN_CLICK_NONE) {
      EXPECT_EQ(0u, region.count);
      continue;
    }
    EXPECT_GE(region.count, 1u);
    EXPECT_TRUE(holds(region, at(c.found)));
  }
  EXPECT_EQ(generalErrInvalidParameter, view.GetNextClickRegion(pagination, LTN_VIEW_MODE_MAIN, 0, 0, nullptr));
  DPagination stranger;
  ltn_click_region region{};
  EXPECT_EQ(wpViewErrInvalidParam, view.GetCurrentClickRegion(&stranger, LTN_VIEW_MODE_MAIN, 0, 0, &region));
}


// A table of contents (6-29) whose entry "Alpha " ends in a nested page reference (17-27), and a
// link (34-71) showing "site" (67-70) after it.
class ViewFieldTaps : public LaidOutView {
 protected:
  ViewFieldTaps()
      : LaidOutView("Intro\r\x13TOC\x14" "Alpha \x13PAGEREF\x14" "1\x15\r\x15"
                    "See \x13HYPERLINK \"http://example.com/\"\x14site\x15 end\r") {
    doc.AddField(6, 10, 29, DFieldInfo::kTableOfContents);
    doc.AddField(17, 25, 27, DFieldInfo::kPageReference);
    doc.AddField(34, 66, 71, DFieldInfo::kExternalHyperlink, "http://example.com/");
  }
  DSelection Selected() const { return changer.last.second; }
};

// A tap on an entry marks its paragraph; the pointer coming up leaves a caret at the tap; a move of
// 5 pixels keeps the mark, one of 6 drags characters from the tap point. A link outside the table
// takes a plain caret.
TEST_F(ViewFieldTaps, ATableOfContentsEntryIsMarkedUntilThePointerComesUp) {
  bool changed = false;
  for (const uint32_t tapped : {12u, 26u}) {
    SCOPED_TRACE(tapped);
    const DPoint down = At(tapped);
    ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, down, &changed));
    const DSelection marked = Selected();
    EXPECT_LE(marked.start, 11u);
    EXPECT_GE(marked.end, 27u);
    const int calls = changer.calls;
    ASSERT_EQ(NO_ERROR, view.MouseMove(pagination, DPoint{down.x + 5, down.y}, &changed));
    EXPECT_EQ(calls, changer.calls) << "a small move keeps the mark";
    ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, down, &changed));
    EXPECT_EQ(tapped, Selected().start);
    EXPECT_EQ(tapped, Selected().end);
  }
  const DPoint down = At(12);
  ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, down, &changed));
  ASSERT_EQ(NO_ERROR, view.MouseMove(pagination, At(14), &changed));
  EXPECT_EQ(12u, Selected().start);
  EXPECT_EQ(14u, Selected().end);
  ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, At(14), &changed));
  EXPECT_EQ(12u, Selected().start) << "the drag's selection stays";

  ASSERT_EQ(NO_ERROR, view.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, At(68), &changed));
  EXPECT_EQ(68u, Selected().start);
  EXPECT_EQ(68u, Selected().end);
  ASSERT_EQ(NO_ERROR, view.MouseUp(pagination, At(68), &changed));
  EXPECT_EQ(68u, Selected().start);
}

// The link gives its address; an entry of the table stands for its page reference, which leads
// nowhere; the regions walk over the table and its page reference to the link and back.
TEST_F(ViewFieldTaps, LinksAndTheTableOfContentsInClickInfoAndRegions) {
  ltn_click_info info{};
  const DPoint link = At(68);
  ASSERT_EQ(NO_ERROR, view.GetClickInfo(pagination, LTN_VIEW_MODE_MAIN, link.x, link.y, &info));
  ASSERT_EQ(LTN_CLICK_EXTERNAL_HYPERLINK, info.kind);
  const auto* units = reinterpret_cast<const char16_t*>(info.target);
  EXPECT_EQ(u"http://example.com/", std::u16string(units));
  std::free(reinterpret_cast<void*>(info.target));
  const DPoint entry = At(12);
  ASSERT_EQ(NO_ERROR, view.GetClickInfo(pagination, LTN_VIEW_MODE_MAIN, entry.x, entry.y, &info));
  EXPECT_EQ(LTN_CLICK_NONE, info.kind);

  ltn_click_region region{};
  ASSERT_EQ(NO_ERROR, view.GetCurrentClickRegion(pagination, LTN_VIEW_MODE_MAIN, link.x, link.y, &region));
  EXPECT_EQ(LTN_CLICK_EXTERNAL_HYPERLINK, region.kind);
  ASSERT_GE(region.count, 1u);
  EXPECT_LE(region.rects[0].x, link.x);
  EXPECT_GT(region.rects[0].x + region.rects[0].width, At(70).x) << "the whole shown link";
  ASSERT_EQ(NO_ERROR, view.GetCurrentClickRegion(pagination, LTN_VIEW_MODE_MAIN, entry.x, entry.y, &region));
  EXPECT_EQ(LTN_CLICK_NONE, region.kind);
  const DPoint intro = At(1);
  ASSERT_EQ(NO_ERROR, view.GetNextClickRegion(pagination, LTN_VIEW_MODE_MAIN, intro.x, intro.y, &region));
  EXPECT_EQ(LTN_CLICK_EXTERNAL_HYPERLINK, region.kind);
  const DPoint end = At(74);
  ASSERT_EQ(NO_ERROR, view.GetPreviousClickRegion(pagination, LTN_VIEW_MODE_MAIN, end.x, end.y, &region));
  EXPECT_EQ(LTN_CLICK_EXTERNAL_HYPERLINK, region.kind);
  ASSERT_EQ(NO_ERROR, view.GetPreviousClickRegion(pagination, LTN_VIEW_MODE_MAIN, link.x, link.y, &region));
  EXPECT_EQ(LTN_CLICK_NONE, region.kind) << "nothing clickable before the link";
  ASSERT_EQ(NO_ERROR, view.GetNextClickRegion(pagination, LTN_VIEW_MODE_MAIN, link.x, link.y, &region));
  EXPECT_EQ(LTN_CLICK_NONE, region.kind) << "nothing clickable after it";
}

}  // namespace viewpointertest
}  // namespace lettrino
