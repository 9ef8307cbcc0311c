// The action manager's find steps over the scripted model: slide-view hits fill the hit list, text-view
// hits and replace-all send one show-selection message, the found region per view kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lanternarium-engine/action/tests/ActionFixture.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "package/messages/DListenerManager.h"

namespace lanternarium::action_test {
namespace {

// Counts the show-selection messages of the selection channel.
class ShowSelectionCounter final : public IListener {
 public:
  // Channel and type are tested before the cast, since the downcast to DShowSelectionMessage holds
  // only for that message type. Other messages, and show-selection messages whose showType is not
  // 2, also get NO_ERROR and are simply not counted.
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    if (channel == kPptSelectionChannel && message->GetType() == kPptShowSelectionMessage &&
        static_cast<DShowSelectionMessage*>(message)->showType == 2) {
      ++count;
    }
    return NO_ERROR;
  }
  int count = 0;
};

struct FindSession {
  // The counter is registered only after Open, so messages sent while the file opens are not in
  // the count.
  FindSession() {
    model = p.Open();
    listeners = EngineOf(p.file)->GetExtender()->GetListenerManager();
    listeners->RegisterListener(kPptSelectionChannel, &counter);
  }
  // The destructor body runs before the members are destroyed, so the counter leaves the channel
  // while p still holds the engine that owns the listener manager.
  ~FindSession() { listeners->UnregisterListener(kPptSelectionChannel, &counter); }
  // The search parameters are set before the find is initialised, and outline picks the text view
  // or the slide view. A failing ASSERT returns from Start only; the calling test carries on.
  void Start(const std::u16string& search, bool outline, const std::u16string& replacement = u"") {
    ASSERT_EQ(NO_ERROR, lntr_file_set_find_replace_parameters(p.file, P16(search), P16(replacement), 0));
    ASSERT_EQ(NO_ERROR, outline ? lntr_file_initialize_outline_find_replace(p.file, 0, 0)
                                : lntr_file_initialize_slide_find_replace(p.file, 0, 0));
  }
  Presentation p;
  FakeModel* model = nullptr;
  DListenerManager* listeners = nullptr;
  ShowSelectionCounter counter;
};

TEST(ActionFind, SlideViewHitFillsTheHitList) {
  FindSession s;
  s.Start(u"Body", false);
  lntr_find_status status = LNTR_FIND_FINISHED;
  lntr_find_result result{};
  ASSERT_EQ(NO_ERROR, lntr_file_find_next(s.p.file, &status, &result));
  EXPECT_EQ(LNTR_FIND_FOUND, status);
  EXPECT_EQ(0u, result.view);
  FindResultListMgr* list = s.p.Actions()->GetFindResultList();
  ASSERT_EQ(1u, list->GetCount());
  EXPECT_EQ(4u, list->GetSearchLength());
  EXPECT_EQ(0u, list->GetAt(0).slideIndex);
  // "Body text" is block 1 of each slide of ThreeSlideModel, so the first hit is slide 0 (id 256),
  // block 1, character 0, with the search length 4 of "Body".
  EXPECT_EQ(1u, list->GetAt(0).textBlock);
  EXPECT_EQ(0u, list->GetAt(0).characterStart);
  EXPECT_EQ(256u, list->GetAt(0).slideId);
  EXPECT_EQ(0, s.counter.count) << "the slide view draws its hits";

  // Nothing rendered yet: no region.
  lntr_find_region region{nullptr, 99};
  // The region goes in with a count of 99, so the zero below shows that the call wrote it. Having
  // no rectangles is a success, not an error.
  EXPECT_EQ(NO_ERROR, lntr_file_get_found_region(s.p.file, &region));
  EXPECT_EQ(0u, region.count);
  EXPECT_EQ(nullptr, region.rects);
  // The renderer's rectangles: the first region is handed out.
  ASSERT_EQ(NO_ERROR, list->AddRect(256, 1, 0, DRect{10, 20, 30, 40}));
  // The hit covers characters 0 to 3, so this rectangle for character 3 belongs to the same hit
  // and joins the same region.
  ASSERT_EQ(NO_ERROR, list->AddRect(256, 1, 3, DRect{40, 20, 5, 40}));
  ASSERT_EQ(NO_ERROR, lntr_file_get_found_region(s.p.file, &region));
  ASSERT_EQ(2u, region.count);
  EXPECT_EQ(10, region.rects[0].x);
  EXPECT_EQ(40, region.rects[1].x);
  // The rectangle array handed out through the lntr_ entry belongs to the caller, who releases it
  // with free.
  std::free(region.rects);

  // The next slide hit replaces it; the end of the search empties the list.
  ASSERT_EQ(NO_ERROR, lntr_file_find_next(s.p.file, &status, &result));
  ASSERT_EQ(LNTR_FIND_FOUND, status);
  ASSERT_EQ(1u, list->GetCount());
  EXPECT_EQ(1u, list->GetAt(0).slideIndex);
  EXPECT_EQ(NO_ERROR, lntr_file_end_find_replace(s.p.file));
  EXPECT_EQ(0u, list->GetCount());
}

TEST(ActionFind, TextViewHitAndReplaceAllSendOneMessage) {
  FindSession s;
  s.Start(u"Body", true);
  lntr_find_status status = LNTR_FIND_FINISHED;
  lntr_find_result result{};
  ASSERT_EQ(NO_ERROR, lntr_file_find_next(s.p.file, &status, &result));
  EXPECT_EQ(LNTR_FIND_FOUND, status);
  EXPECT_EQ(1u, result.view);
  // A text-view hit is shown by the message instead of the list: one message is counted and the
  // hit list stays empty.
  EXPECT_EQ(1, s.counter.count);
  EXPECT_EQ(0u, s.p.Actions()->GetFindResultList()->GetCount());
  // An outline hit without an outline view: no region.
  lntr_find_region region{nullptr, 99};
  EXPECT_EQ(NO_ERROR, lntr_file_get_found_region(s.p.file, &region));
  EXPECT_EQ(0u, region.count);
  EXPECT_EQ(nullptr, region.rects);
  EXPECT_EQ(NO_ERROR, lntr_file_end_find_replace(s.p.file));

  // The find above already counted one message, so the counter restarts before the replace.
  s.counter.count = 0;
  s.Start(u"Body", true, u"Main");
  int32_t count = -1;
  ASSERT_EQ(NO_ERROR, lntr_file_do_replace_all(s.p.file, &status, &count));
  // Each of the three slides holds "Body" once, which makes three replacements but still a single
  // message.
  EXPECT_EQ(3, count);
  EXPECT_EQ(1, s.counter.count);
  EXPECT_EQ(NO_ERROR, lntr_file_end_find_replace(s.p.file));

  s.counter.count = 0;
  s.Start(u"absent", true, u"Main");
  ASSERT_EQ(NO_ERROR, lntr_file_do_replace_all(s.p.file, &status, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, s.counter.count) << "nothing replaced, no message";
}

// Presentation creates the file instance but Open is never called, so the handle is valid and the
// calls fail because no presentation is open.
TEST(ActionFind, WithoutAPresentation) {
  Presentation p;
  lntr_find_status status = LNTR_FIND_FOUND;
  lntr_find_result result{};
  EXPECT_EQ(ssActionErrInvalidParam, lntr_file_find_next(p.file, &status, &result));
  lntr_find_region region{nullptr, 0};
  EXPECT_EQ(ssActionErrInvalidParam, lntr_file_get_found_region(p.file, &region));
  EXPECT_EQ(ssActionErrInvalidParam, lntr_file_end_find_replace(p.file));
}

}  // namespace
}  // namespace lanternarium::action_test
