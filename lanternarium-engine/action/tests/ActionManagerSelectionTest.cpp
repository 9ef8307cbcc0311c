// The action manager's flat offsets and the model's selection, over a scripted model of two slides:
// slide 0 with the title "ab" and the body "cde", slide 1 with the body "f" and no title. Outline
// entries: (0, 0) [0, 3), (0, 1) [3, 7), (1, 0x4000) [7, 8), (1, 0) [8, 10).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"

namespace lanternarium {
namespace {

using test::FakeModel;
using test::FakeSlideData;
using test::FakeTextBlock;

// Each text takes its length plus one separator in the flat text: "ab" fills 0 to 2, "cde" fills 3
// to 6, and the missing title of slide 1 is a lone separator at 7.
struct SelectionRig {
  SelectionRig() {
    model = new FakeModel();
    FakeSlideData first;
    first.id = 256;
    first.blocks = {FakeTextBlock{0, 0, u"ab"}, FakeTextBlock{1, 0, u"cde"}};
    first.hasNote = true;
    first.note = u"talk";
    FakeSlideData second;
    second.id = 257;
    second.blocks = {FakeTextBlock{1, 0, u"f"}};
    model->slides = {first, second};
    EXPECT_EQ(NO_ERROR, model->InitializeFlatteners());
    // This reference is the rig's own and the destructor drops it. The destructor body runs before
    // the member actions is destroyed.
    model->AddRef();
    actions.AttachModel(model);
  }
  ~SelectionRig() { model->Release(); }
  // Read back from the model rather than from the manager, so a test sees what SetSelection really
  // stored.
  PptSelection Selection() {
    PptSelection selection{};
    model->GetSelection(&selection);
    return selection;
  }

  FakeModel* model = nullptr;
  DActionManager actions;
};

bool Same(const PptSelection& a, const PptSelection& b) { return IsSelectionEqual(a, b); }

TEST(ActionManagerSelection, FlatRangesBecomeASelectionInsideOneBlock) {
  struct Case {
    const char* name;
    uint32_t first, end;
    BrmResult result;
    PptSelection selection;  // after the call
  };
  // This selection lies on slide 1 while the accepted ranges all land on slide 0, so a call that
  // changed nothing cannot pass for a success.
  const PptSelection before{{1, 0, 0}, {1, 0, 1}};
  // Offset 3 is both the end of "ab" with its separator and the start of "cde". As a range end it
  // stays with the first block, giving character 3 of block 0. Likewise 4 to 7 becomes characters
  // 4 - 3 = 1 to 7 - 3 = 4 of block 1.
  const std::vector<Case> cases = {
      {"inside one block", 1, 2, NO_ERROR, {{0, 0, 1}, {0, 0, 2}}},
      {"end at the block's flat end", 1, 3, NO_ERROR, {{0, 0, 1}, {0, 0, 3}}},
      {"end inside the next block", 1, 5, generalErrInvalidParameter, before},
      {"end at the flat end, next block on the next slide", 4, 7, NO_ERROR, {{0, 1, 1}, {0, 1, 4}}},
      {"two blocks on", 1, 8, generalErrInvalidParameter, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionRig rig;
    // The six numbers are slide, block and character of the start, then of the end; they match
    // before.
    rig.model->selection = {1, 0, 0, 1, 0, 1};
    EXPECT_EQ(c.result, rig.actions.SetSelection(LNTR_VIEW_OUTLINE, c.first, c.end));
    EXPECT_TRUE(Same(c.selection, rig.Selection()));
  }
}

TEST(ActionManagerSelection, ASelectionOverTwoSlidesIsNoSelectionButKeepsItsMode) {
  SelectionRig rig;
  lntr_view_mode mode = LNTR_VIEW_SLIDE;
  int32_t slide = -1;
  uint32_t first = 99, end = 99;
  // From slide 0, block 1 to slide 1, block 0: the mode is written despite the error, while the
  // slide keeps its -1.
  rig.model->selection = {0, 1, 0, 1, 0, 0};
  EXPECT_EQ(ssActionErrNoSelection, rig.actions.GetSelection(&mode, &slide, &first, &end));
  EXPECT_EQ(LNTR_VIEW_OUTLINE, mode);
  EXPECT_EQ(-1, slide);
  rig.model->selection = {0, kNotesTextBlock, 0, 1, kNotesTextBlock, 0};
  EXPECT_EQ(ssActionErrNoSelection, rig.actions.GetSelection(&mode, &slide, nullptr, nullptr));
  EXPECT_EQ(LNTR_VIEW_NOTES, mode);
  // Block 1 of slide 0 starts at flat offset 3, so characters 1 and 2 come back as 4 and 5.
  rig.model->selection = {0, 1, 1, 0, 1, 2};
  ASSERT_EQ(NO_ERROR, rig.actions.GetSelection(&mode, &slide, &first, &end));
  EXPECT_EQ(LNTR_VIEW_OUTLINE, mode);
  EXPECT_EQ(0, slide);
  EXPECT_EQ(4u, first);
  EXPECT_EQ(5u, end);
}

TEST(ActionManagerSelection, PlainTextOfTheBlockHoldingAnOffset) {
  SelectionRig rig;
  struct Case {
    const char* name;
    lntr_view_mode mode;
    uint32_t offset, capacity;
    std::u16string text;
  };
  // Offset 4 is character 1 of "cde", and the copy stops before the separator, giving "de". In the
  // notes view offsets count from the start of the note itself, so 1 skips the "t" of "talk".
  const std::vector<Case> cases = {
      {"the empty title placeholder is one carriage return", LNTR_VIEW_OUTLINE, 7, 4, u"\r"},
      {"from the offset to the block's end", LNTR_VIEW_OUTLINE, 4, 10, u"de"},
      {"at most the capacity", LNTR_VIEW_OUTLINE, 3, 2, u"cd"},
      {"the notes of the slide", LNTR_VIEW_NOTES, 1, 10, u"alk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t buffer[16] = {};
    uint32_t copied = 99;
    ASSERT_EQ(NO_ERROR, rig.actions.GetPlainText(c.mode, c.offset, buffer, c.capacity, &copied));
    // The text is built from the copied count, so the check does not rely on a terminator in the
    // buffer.
    EXPECT_EQ(c.text, std::u16string(reinterpret_cast<const char16_t*>(buffer), copied));
  }
  uint16_t one = 0;
  EXPECT_EQ(generalErrInvalidParameter, rig.actions.GetPlainText(LNTR_VIEW_SLIDE, 0, &one, 1, nullptr));
  EXPECT_EQ(generalErrInvalidParameter, rig.actions.GetPlainText(LNTR_VIEW_OUTLINE, 0, nullptr, 1, nullptr));
}

TEST(ActionManagerSelection, SelectableRangeIsTheBlockUpToItsSeparator) {
  SelectionRig rig;
  uint32_t first = 0, last = 0;
  // Offset 5 lies in the block [3, 7); the range ends at 6, where the separator stands, so the
  // separator cannot be selected.
  ASSERT_EQ(NO_ERROR, rig.actions.GetSelectableRange(LNTR_VIEW_OUTLINE, 5, &first, &last));
  EXPECT_EQ(3u, first);
  EXPECT_EQ(6u, last);
  EXPECT_EQ(ssActionErrInvalidParam, rig.actions.GetSelectableRange(LNTR_VIEW_SLIDE, 5, &first, &last));
}

// No model is attached here, and the error depends on the call: generalErrNotInitialized for
// setting a selection or reading text, ssActionErrNoSelection for the selection and cursor
// queries.
TEST(ActionManagerSelection, WithoutAPresentation) {
  DActionManager actions;
  uint16_t buffer[4];
  lntr_view_mode mode = LNTR_VIEW_SLIDE;
  EXPECT_EQ(generalErrNotInitialized, actions.SetSelection(LNTR_VIEW_OUTLINE, 0, 1));
  EXPECT_EQ(generalErrNotInitialized, actions.GetPlainText(LNTR_VIEW_OUTLINE, 0, buffer, 4, nullptr));
  EXPECT_EQ(ssActionErrNoSelection, actions.GetSelection(&mode, nullptr, nullptr, nullptr));
  EXPECT_EQ(ssActionErrNoSelection, actions.GetCursor(&mode, nullptr, nullptr));
  EXPECT_EQ(ssActionErrInvalidParam, actions.RedrawView(LNTR_VIEW_SLIDE));
  // An unknown view mode gets its own error even with no presentation, unlike the slide view
  // above.
  EXPECT_EQ(ssViewErrIndexOutOfRange, actions.RedrawView(static_cast<lntr_view_mode>(4)));
}

}  // namespace
}  // namespace lanternarium
