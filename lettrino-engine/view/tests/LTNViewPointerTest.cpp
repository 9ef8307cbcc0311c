// Pointer selection and the edit road of the document view on a fake document laid out with fixed
// glyph metrics.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/model/ISelectionChanger.h"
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

class ViewPointer : public ::testing::Test {
 protected:
  // "alpha beta gamma" (0-16) ends the first paragraph; the second starts at 17.
  ViewPointer() : extender(officina::test::MakeTempDir()), doc("alpha beta gamma\rsecond words here\r") {}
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

// What a tap finds: a text box anchor leads to its box, an object shape and a picture without its
// image are objects, plain text is nothing; a point outside the view finds nothing either.
TEST(ViewClickInfo, AnchorsObjectsAndPlainText) {
  FakeExtender extender(officina::test::MakeTempDir());
  // "one " 0-3, a text box anchor at 4, " two " 5-9, an object at 10, " " 11, a picture at 12.
  FakeDataProvider doc("one X two Y Z three\r");
  doc.SetShape(4, IDataProvider::kShapeTextbox, GraphicType{0, 0, 0, 0, nullptr});
  doc.SetShape(10, IDataProvider::kShapeOther, GraphicType{0, 0, 0, 0, nullptr});
  doc.SetPicture(12, GraphicType{7, GraphicType::kNone, 1440, 1440, nullptr});
  doc.AddTextbox(20, 31);
  RecordingChanger changer;
  LayoutHarness harness;
  DLTNView view;
  DPagination* pagination = nullptr;
  ASSERT_EQ(NO_ERROR, view.Init(&doc, &changer, &extender));
  ASSERT_EQ(NO_ERROR, lettrino::testing::LayOutView(&view, harness.manager, 1, nullptr, &pagination));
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

}  // namespace viewpointertest
}  // namespace lettrino
