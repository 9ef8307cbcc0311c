/*
 * Tests the edit mode a state starts in and the chain of blockers that decides whether background
 * drawing is enabled. Blocker objects and a plain function are registered on the same state, and a
 * call counter on the last object shows whether the chain got that far.
 */
#include "package/host/DAppStateBase.h"

#include <gtest/gtest.h>

namespace {

class State : public DAppStateBase {
 public:
  State() : DAppStateBase(kEditModeCaretOnly) {}
};

// A plain function carries no state of its own, so the test steers its answer through this global.
bool g_allow = true;
bool AllowFromGlobal() { return g_allow; }

class CountingBlocker : public IBackgroundDrawBlocker {
 public:
  bool IsBackgroundDrawingEnabled() override {
    ++asked;
    return allow;
  }
  bool allow = true;
  int asked = 0;
};

TEST(AppStateBase, StartsInItsEnginesMode) {
  State state;
  EXPECT_EQ(DAppStateBase::kEditModeCaretOnly, state.GetAppEditMode());
  EXPECT_TRUE(state.IsBackgroundDrawingEnabled()) << "no blockers";
  state.SetAppEditMode(DAppStateBase::kEditModeNormal);
  EXPECT_EQ(DAppStateBase::kEditModeNormal, state.GetAppEditMode());
}

TEST(AppStateBase, BlockersAreAskedInOrderUntilOneRefuses) {
  State state;
  CountingBlocker first;
  CountingBlocker last;
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(&first));
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(&AllowFromGlobal));
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(&last));
  // The casts choose between the object and the function overload, which a bare nullptr would
  // leave ambiguous; a null of either kind gives NO_ERROR and does not change the answers below.
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(static_cast<IBackgroundDrawBlocker*>(nullptr)));
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(static_cast<DAppStateBase::DrawBlockerFunction>(nullptr)));

  struct BlockCase {
    bool first;
    bool global;
    bool last;
    bool enabled;
    int lastAsked;  // how often the last blocker has been asked after this case
  };
  const BlockCase cases[] = {
      {true, true, true, true, 1},
      {true, false, true, false, 1},  // the function refuses: the last one is not asked
      {true, true, true, true, 2},    // answers true again
      {false, true, true, false, 2},
      {true, true, false, false, 3},
  };
  for (const BlockCase& c : cases) {
    first.allow = c.first;
    g_allow = c.global;
    last.allow = c.last;
    EXPECT_EQ(c.enabled, state.IsBackgroundDrawingEnabled());
    EXPECT_EQ(c.lastAsked, last.asked);
  }
  // Leaves the global at its initial value whatever the last row set.
  g_allow = true;
}

}  // namespace
