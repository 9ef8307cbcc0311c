// Taps on the floating shapes of a real word document: its anchors are drawn objects of the kinds the
// drawing gives (text box, picture, other); a text box's anchor leads to its text box (its range and
// id in the text-box story), another drawn object is an object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "lettrino-engine/tests/support/ViewLayout.h"
#include "lettrino-engine/view/DLTNView.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace viewshapeclicktest {

using test::FakeExtender;
using testing::LayoutHarness;

// The first anchor of each kind in the main story.
struct Anchors {
  unsigned textbox = ~0u;
  unsigned picture = ~0u;
  unsigned other = ~0u;
};

Anchors FindAnchors(DWordModel* model) {
  Anchors found;
  unsigned start = 0, end = 0;
  EXPECT_EQ(NO_ERROR, model->GetDomainRange(kDomainMain, &start, &end));
  for (unsigned cp = start; cp < end; ++cp) {
    IDataProvider::DCharType type = IDataProvider::kCharNothing;
    if (model->GetCharType(kDomainMain, cp, &type, nullptr) != NO_ERROR || type != IDataProvider::kCharDrawnObject)
      continue;
    IDataProvider::DShapeType shape = IDataProvider::kShapeOther;
    EXPECT_EQ(NO_ERROR, model->GetShapeInformation(kDomainMain, cp, &shape));
    if (shape == IDataProvider::kShapeTextbox && found.textbox == ~0u) found.textbox = cp;
    if (shape == IDataProvider::kShapePicture && found.picture == ~0u) found.picture = cp;
    if (shape == IDataProvider::kShapeOther && found.other == ~0u) found.other = cp;
  }
  return found;
}

TEST(ViewShapeClickInfo, TextBoxAnchorAndDrawnObjectOfAWordDocument) {
  const std::string path = officina::test::CorpusDir() +
                           "/document/ca.kwsymphony.www_education_School_Concert_Seat_Booking_Form_2011-12.doc";
  if (::access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  FakeExtender extender(officina::test::MakeTempDir());
  VFile file;
  ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
  DWordModel model;
  unsigned flags = 0;
  ASSERT_EQ(NO_ERROR, model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags));
  const Anchors anchors = FindAnchors(&model);
  ASSERT_NE(anchors.textbox, ~0u);
  ASSERT_NE(anchors.picture, ~0u);
  ASSERT_NE(anchors.other, ~0u);
  {
    LayoutHarness harness;
    DLTNView view;
    ASSERT_EQ(NO_ERROR, view.Init(&model, model.GetSelectionChanger(), &extender));
    DPagination* pagination = nullptr;
    ASSERT_EQ(NO_ERROR, testing::LayOutView(&view, harness.manager, 1, this, &pagination));
    // A tap in the middle of the anchor's character.
    auto tap = [&](unsigned cp) {
      CaretLocation here, next;
      EXPECT_EQ(NO_ERROR, pagination->GetLocationOfCharOffset(0, cp, false, &here));
      EXPECT_EQ(NO_ERROR, pagination->GetLocationOfCharOffset(0, cp + 1, false, &next));
      const int32_t x = next.lineTop == here.lineTop && next.x > here.x ? (here.x + next.x) / 2 : here.x + 1;
      ltn_click_info info{LTN_CLICK_EXTERNAL_HYPERLINK, 9, 9, 9, 9};
      EXPECT_EQ(NO_ERROR, view.GetClickInfo(pagination, LTN_VIEW_MODE_MAIN, x, here.lineTop + 2, &info));
      return info;
    };
    unsigned start = 0, end = 0;
    ASSERT_EQ(NO_ERROR, model.GetTextboxRange(kDomainMain, anchors.textbox, &start, &end));
    EXPECT_LT(start, end);
    int id = 0;
    ASSERT_EQ(NO_ERROR, model.GetTextboxIDByOffset(kDomainTextbox, start, &id));
    EXPECT_GT(id, 0);
    const ltn_click_info box = tap(anchors.textbox);
    EXPECT_EQ(LTN_CLICK_TEXTBOX, box.kind);
    EXPECT_EQ(static_cast<uintptr_t>(LTN_VIEW_MODE_TEXTBOXES), box.target);
    EXPECT_EQ(id, box.textboxId);
    EXPECT_EQ(start, box.targetStart);
    EXPECT_EQ(end, box.targetEnd);
    // A drawn object of no kind the view opens shows the unsupported-feature icon: an object.
    EXPECT_EQ(LTN_CLICK_OBJECT, tap(anchors.other).kind);
  }
  model.CloseFile();
}

}  // namespace viewshapeclicktest
}  // namespace lettrino
