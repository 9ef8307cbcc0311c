// The view dispatcher over a recording fake view: messages that arrive during a view operation wait
// for its end, data changes reach the views in the form each needs, and the queue goes with the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "lanternarium-engine/view/DEngineView.h"
#include "package/messages/DListenerManager.h"
#include "platform/core/IBrmClassFactory.h"

namespace lanternarium {
namespace {

// The fields of a data change as the view saw it.
struct SeenChange {
  uint32_t slide;
  uint32_t block;
  // A copy, not a pointer to the message, so it keeps the values the view was given even after the
  // dispatcher changes the message back.
  DataChangeInfo info;
};

// The record a test sets up and reads. The rig owns it, not the view, so the entries, "Destroyed"
// among them, can still be read once the view is gone.
struct ViewLog {
  std::vector<std::string> calls;
  std::vector<SeenChange> changes;
  // Borrowed from the rig's extender; Draw broadcasts through it.
  DListenerManager* listeners = nullptr;
  bool broadcastDuringDraw = false;
  // What Draw hands back after logging, so a test can make an operation fail inside the view.
  BrmResult drawResult = NO_ERROR;
};

// MakeFakeView gets no context argument, so the view finds its log here. It must be set for as
// long as a FakeView lives, since even the destructor writes to it; hence one rig at a time.
ViewLog* viewLog = nullptr;
uint32_t fakeViewType = 1;

void Keep(const DPowerPointDataChangeMessage& message) {
  viewLog->changes.push_back(SeenChange{message.slide, message.block, message.info});
}

// Reference counted with a private destructor, so Release is the way to delete it. It starts with
// one reference, which belongs to whoever called the maker.
class FakeView final : public IPresEditView {
 public:
  int AddRef() override { return ++references; }
  int Release() override {
    // Kept in a local because the object may be deleted before the return.
    const int left = --references;
    if (left == 0) delete this;
    return left;
  }
  BrmResult Init(IDataProvider*, const DRect&, IPlatformExtender*, DCanvasManager*, uint32_t) override {
    return NO_ERROR;
  }
  DCursor* GetCursor() override { return nullptr; }
  BrmResult ClearRenderEngineFullLineCache() override { return Log("Clear"); }
  BrmResult SetOnScreenLocation(const DRect&) override { return NO_ERROR; }
  BrmResult SetHideToolbarButtonLocation(const DRect&) override { return NO_ERROR; }
  BrmResult SuspendView(DPresViewState*) override { return NO_ERROR; }
  BrmResult UnsuspendView(DPresViewState*) override { return NO_ERROR; }
  uint32_t GetViewType() override { return fakeViewType; }
  uint32_t GetCurrentSlideIndex() override { return 0; }
  bool CanScroll(uint32_t) override { return true; }
  BrmResult GoToSlide(uint16_t) override { return NO_ERROR; }
  // Makes the model's selection change inside the operation when asked to.
  BrmResult Draw(uint32_t) override {
    // Logged before the broadcast, so whatever the message sets off comes later in the list.
    Log("Draw");
    if (viewLog->broadcastDuringDraw) {
      // Both ends lie in the same block of the same slide, because a selection over two blocks is
      // refused.
      auto* message = new DSelectionChangeMessage(PptSelection{{1, 2, 3}, {1, 2, 5}});
      const BrmResult sent = viewLog->listeners->BroadcastMessage(kPptSelectionChannel, message);
      // Drops the sender's reference while Draw is still running; a message that waits for the end
      // must be kept alive by the queue's own reference.
      message->Release();
      // Logged once the broadcast has returned. A selection change handled on the spot would
      // therefore stand between "Draw" and this entry.
      Log(sent == NO_ERROR ? "Broadcast" : "BroadcastFailed");
    }
    return viewLog->drawResult;
  }
  BrmResult Update(const DRect*) override { return NO_ERROR; }
  BrmResult PixelScroll(uint32_t, int32_t, uint32_t, int32_t*) override { return NO_ERROR; }
  BrmResult LineScroll(uint32_t, uint32_t) override { return NO_ERROR; }
  BrmResult PageScroll(uint32_t, uint32_t) override { return NO_ERROR; }
  BrmResult JumpScroll(uint32_t, uint32_t) override { return NO_ERROR; }
  BrmResult MouseDown(uint32_t, uint32_t, uint32_t, const DPoint&, bool*) override { return NO_ERROR; }
  BrmResult MouseUp(uint32_t, uint32_t, uint32_t, const DPoint&, bool*) override { return NO_ERROR; }
  BrmResult MouseMove(uint32_t, uint32_t, uint32_t, const DPoint&, bool*) override { return NO_ERROR; }
  BrmResult MouseOver(const DPoint&) override { return NO_ERROR; }
  BrmResult RunPageDownTest(bool*) override { return NO_ERROR; }
  BrmResult RunScrollTest() override { return NO_ERROR; }
  BrmResult MoveInsertionPoint(uint32_t, uint32_t) override { return NO_ERROR; }
  BrmResult ShowSelection(ShowSelectionParams params) override {
    return Log(("Show " + std::to_string(params.horizontal) + "," + std::to_string(params.vertical)).c_str());
  }
  BrmResult ShowCharOffsetSelection(PptCharOffsetSelection, ShowSelectionParams) override { return NO_ERROR; }
  BrmResult GetSelectionRegion(DRect**, uint32_t*) override { return NO_ERROR; }
  BrmResult GetCharOffsetSelectionRegion(PptCharOffsetSelection, DRect**, uint32_t*) override { return NO_ERROR; }
  BrmResult RedrawDocumentAfterDataChange() override { return Log("Redraw"); }
  BrmResult UpdateAfterDataChange(DPowerPointDataChangeMessage* message) override {
    Keep(*message);
    return Log("DataChange");
  }
  BrmResult UpdateAfterSelectionChange(DSelectionChangeMessage*) override { return Log("SelectionChange"); }
  BrmResult UpdateAfterCursorChange(PptOffset) override { return Log("CursorChange"); }
  BrmResult GetViewCharacterRange(uint32_t*, uint32_t*) override { return NO_ERROR; }

 private:
  ~FakeView() override { viewLog->calls.push_back("Destroyed"); }
  // Returns NO_ERROR in every case, so an override can log and succeed in one statement; Draw
  // ignores the result and returns its own.
  BrmResult Log(const char* call) {
    viewLog->calls.push_back(call);
    return NO_ERROR;
  }
  int references = 1;
};

// Ignores the requested type: GetViewType answers from fakeViewType instead. The new view's single
// reference passes to the caller.
BrmResult MakeFakeView(uint32_t, IPresEditView** view) {
  *view = new FakeView();
  return NO_ERROR;
}

// One dispatcher over a fake view of the given type, on a real extender's listener manager.
struct DispatcherRig {
  explicit DispatcherRig(uint32_t type, IDataProvider* provider = nullptr) {
    // The log and the type come first, because the dispatcher's Init below makes the view that
    // reads them.
    viewLog = &log;
    fakeViewType = type;
    factory = BrmLinuxClassFactory();
    extender = new DOrlaPlatformExtender();
    // EXPECT, since gtest's fatal assertions can't be used in a constructor. For the same reason
    // the dispatcher's result goes into initResult, which each test asserts first.
    EXPECT_EQ(NO_ERROR, extender->Init(factory, nullptr));
    log.listeners = extender->GetListenerManager();
    dispatcher = new DEngineView();
    // Has to precede Init, which is where the view is made.
    dispatcher->SetViewMaker(MakeFakeView);
    initResult = dispatcher->Init(type, provider, DRect{0, 0, 100, 100}, extender, nullptr, 0);
  }
  ~DispatcherRig() {
    // The dispatcher goes first, while the listener manager it is registered with and the log its
    // view writes to are both still there. A test that deleted it earlier has set the pointer to
    // null, which makes this a no-op.
    delete dispatcher;
    extender->Release();
    if (factory != nullptr) factory->Release();
    // Cleared last, after the view's destructor has logged.
    viewLog = nullptr;
  }
  // Takes over the caller's reference and drops it on failure too, so a test can pass a new
  // message inline. One that reads the message afterwards must add a reference first.
  BrmResult Broadcast(uint32_t channel, IMessage* message) {
    const BrmResult result = log.listeners->BroadcastMessage(channel, message);
    message->Release();
    return result;
  }

  ViewLog log;
  ILinuxClassFactory* factory = nullptr;
  DOrlaPlatformExtender* extender = nullptr;
  DEngineView* dispatcher = nullptr;
  BrmResult initResult = NO_ERROR;
};

using Calls = std::vector<std::string>;

TEST(EngineView, AMessageBroadcastDuringAnOperationIsHandledAfterItOnce) {
  DispatcherRig rig(1);
  ASSERT_EQ(NO_ERROR, rig.initResult);
  rig.log.broadcastDuringDraw = true;
  ASSERT_EQ(NO_ERROR, rig.dispatcher->Draw(0));
  // The order proves the wait: handled inside Draw, "SelectionChange" would come before
  // "Broadcast", and handled twice it would add a fourth entry.
  EXPECT_EQ((Calls{"Draw", "Broadcast", "SelectionChange"}), rig.log.calls);
  EXPECT_EQ(0, rig.dispatcher->GetProcessingDepth());
}

TEST(EngineView, TheDepthIsRestoredAfterAFailure) {
  DispatcherRig rig(1);
  ASSERT_EQ(NO_ERROR, rig.initResult);
  // The view's error has to reach the caller and still leave the depth at 0. A depth stuck at 1
  // would make the next broadcast wait for an operation that never ends.
  rig.log.drawResult = ssViewErrInvalidParam;
  EXPECT_EQ(ssViewErrInvalidParam, rig.dispatcher->Draw(0));
  EXPECT_EQ(0, rig.dispatcher->GetProcessingDepth());
  // Removes the "Draw" entry, so the list below holds just what the broadcast caused.
  rig.log.calls.clear();
  EXPECT_EQ(NO_ERROR, rig.Broadcast(kPptSelectionChannel, new DSelectionChangeMessage(PptSelection{{0, 1, 0}, {0, 1, 2}})));
  EXPECT_EQ((Calls{"SelectionChange"}), rig.log.calls) << "handled at once";
}

TEST(EngineView, ASelectionOverTwoBlocksIsRefused) {
  DispatcherRig rig(1);
  ASSERT_EQ(NO_ERROR, rig.initResult);
  // The ends share slide 0 but lie in blocks 1 and 2. The handler's error comes back through the
  // broadcast, and the view hears nothing.
  EXPECT_EQ(ssViewErrInvalidParam,
            rig.Broadcast(kPptSelectionChannel, new DSelectionChangeMessage(PptSelection{{0, 1, 0}, {0, 2, 2}})));
  EXPECT_TRUE(rig.log.calls.empty());
}

TEST(EngineView, ANotesChangeOfTheWholeSlideReachesTheOutlineAsASlideWideChange) {
  for (uint32_t type : {1u, 2u}) {
    SCOPED_TRACE(type);
    DispatcherRig rig(type);
    ASSERT_EQ(NO_ERROR, rig.initResult);
    auto* change = new DPowerPointDataChangeMessage();
    change->slide = 3;
    change->block = kNotesTextBlock;
    // Range 4 to 7, a delta of 2 and the whole-slide flag set: values that differ from the
    // slide-wide form, so a field left unconverted shows.
    change->info = DataChangeInfo{{4, 5, 6, 7}, 2, 0, 1};
    // Broadcast releases one reference; this one keeps the message readable for the check after
    // it.
    change->AddRef();
    ASSERT_EQ(NO_ERROR, rig.Broadcast(kPptDataChannel, change));
    EXPECT_EQ(1, change->info.wholeSlide) << "restored on the received message";
    change->Release();
    ASSERT_EQ(1u, rig.log.changes.size());
    const SeenChange& seen = rig.log.changes[0];
    EXPECT_EQ(3u, seen.slide);
    if (type == 2) {
      EXPECT_EQ((Calls{"Clear", "DataChange"}), rig.log.calls);
      EXPECT_EQ(kNotesTextBlock, seen.block);
      // The copy taken during the call has 0 while the message itself is back to 1 afterwards, so
      // the flag was cleared just for the call.
      EXPECT_EQ(0, seen.info.wholeSlide) << "cleared while the notes view handles it";
      EXPECT_EQ(2, seen.info.delta);
    } else {
      EXPECT_EQ((Calls{"Clear", "DataChange"}), rig.log.calls);
      // The outline gets no block, range or delta, only the slide number and the whole-slide flag.
      EXPECT_EQ(kNoChangePosition, seen.block);
      for (uint32_t end : seen.info.range) EXPECT_EQ(kNoChangePosition, end);
      EXPECT_EQ(0, seen.info.delta);
      EXPECT_EQ(1, seen.info.wholeSlide);
    }
  }
}

TEST(EngineView, ARedrawClearsTheTextViewsLineCaches) {
  for (uint32_t type : {0u, 1u, 2u}) {
    SCOPED_TRACE(type);
    DispatcherRig rig(type);
    ASSERT_EQ(NO_ERROR, rig.initResult);
    ASSERT_EQ(NO_ERROR, rig.Broadcast(kPptDataChannel, new DPowerPointDataRedrawMessage()));
    // Type 0 has no line cache to clear. For types 1 and 2 the clearing must come before the
    // redraw, or old lines could be drawn again.
    const Calls expected = type == 0 ? Calls{"Redraw"} : Calls{"Clear", "Redraw"};
    EXPECT_EQ(expected, rig.log.calls);
  }
}

// Messages that reached the queue while idle stay there until the view goes: the queue is
// unregistered and freed with them (the address sanitizer sees any leak), and a later broadcast on
// the queue channel reaches nobody.
TEST(EngineView, AViewDestroyedWithMessagesQueuedFreesItsQueue) {
  DispatcherRig rig(1);
  ASSERT_EQ(NO_ERROR, rig.initResult);
  // Sent straight to the queue channel with no operation running, so no operation's end comes to
  // empty the queue.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(NO_ERROR, rig.Broadcast(kOutlineQueueChannel, new DPowerPointDataRedrawMessage()));
  delete rig.dispatcher;
  // Keeps the rig's destructor from deleting the dispatcher a second time.
  rig.dispatcher = nullptr;
  EXPECT_FALSE(rig.log.listeners->IsListenerRegistered(kOutlineQueueChannel));
  EXPECT_FALSE(rig.log.listeners->IsListenerRegistered(kPptDataChannel));
  EXPECT_FALSE(rig.log.listeners->IsListenerRegistered(kPptSelectionChannel));
  // A broadcast without a listener still succeeds.
  EXPECT_EQ(NO_ERROR, rig.Broadcast(kOutlineQueueChannel, new DPowerPointDataRedrawMessage()));
  // The last entry, so none of the three queued messages reached the view after it was destroyed.
  EXPECT_EQ("Destroyed", rig.log.calls.back());
}

TEST(EngineView, AShowSelectionReachesTheViewHoldingTheSelectionWithItsPlacement) {
  auto* model = new test::FakeModel();
  // One block on one slide, from offset 2 to 4.
  model->selection = {0, 1, 2, 0, 1, 4};
  struct Case {
    uint32_t type, kind;
    Calls calls;
  };
  // Kinds 1 and 3 give the placement 0,2, kind 2 gives 0,0, and kinds 4 and 5 give 2,2. Types 2
  // and 0 don't hold this selection, so their broadcast succeeds without a call to the view.
  const std::vector<Case> cases = {{1, 1, {"Show 0,2"}}, {1, 2, {"Show 0,0"}}, {1, 3, {"Show 0,2"}},
                                   {1, 4, {"Show 2,2"}}, {1, 5, {"Show 2,2"}}, {2, 1, {}}, {0, 1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.kind));
    DispatcherRig rig(c.type, model);
    ASSERT_EQ(NO_ERROR, rig.initResult);
    ASSERT_EQ(NO_ERROR, rig.Broadcast(kPptSelectionChannel, new DShowSelectionMessage(c.kind)));
    EXPECT_EQ(c.calls, rig.log.calls);
  }
  model->Release();
}

TEST(EngineView, SuspendingNeedsAStateAndAView) {
  DispatcherRig rig(1);
  ASSERT_EQ(NO_ERROR, rig.initResult);
  EXPECT_EQ(generalErrInvalidParameter, rig.dispatcher->SuspendView(nullptr));
  // Never initialised, so it has no view: operations return an error, and the slide index is -1,
  // which no real slide has.
  DEngineView empty;
  EXPECT_EQ(generalErrNULLPointer, empty.Draw(0));
  EXPECT_EQ(-1, empty.GetCurrentSlideIndex());
  EXPECT_EQ(generalErrNULLPointer, empty.Update(nullptr));
}

TEST(EngineView, TheTextViewsAreNotBuiltYet) {
  IPresEditView* view = nullptr;
  EXPECT_EQ(generalErrNotImplemented, DEngineView::CreateView(1, &view));
  EXPECT_EQ(generalErrNotImplemented, DEngineView::CreateView(2, &view));
  // Types 1 and 2 are known but not implemented, whereas 3 is no type at all, so the error
  // differs.
  EXPECT_EQ(generalErrInvalidParameter, DEngineView::CreateView(3, &view));
  // None of the three failures wrote to the out pointer.
  EXPECT_EQ(nullptr, view);
  ASSERT_EQ(NO_ERROR, DEngineView::CreateView(0, &view));
  EXPECT_EQ(0u, view->GetViewType());
  view->Release();
}

}  // namespace
}  // namespace lanternarium
