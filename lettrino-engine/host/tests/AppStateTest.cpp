#include "lettrino-engine/host/DAppState.h"

#include <gtest/gtest.h>

namespace {

using lettrino::DAppState;

bool g_allow = true;
bool AllowFromGlobal() { return g_allow; }

class CountingBlocker : public lettrino::IBackgroundDrawBlocker {
 public:
  bool IsBackgroundDrawingEnabled() override {
    ++asked;
    return allow;
  }
  bool allow = true;
  int asked = 0;
};

TEST(AppState, StartsInTheStartingModeWithTracksHidden) {
  DAppState state;
  EXPECT_EQ(DAppState::kEditModeStarting, state.GetAppEditMode());
  EXPECT_FALSE(state.showTrackChanges);
  EXPECT_TRUE(state.IsBackgroundDrawingEnabled()) << "no blockers";
  state.SetAppEditMode(DAppState::kEditModeNormal);
  EXPECT_EQ(DAppState::kEditModeNormal, state.GetAppEditMode());
}

TEST(AppState, BlockersAreAskedInOrderUntilOneRefuses) {
  DAppState state;
  CountingBlocker first;
  CountingBlocker last;
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(&first));
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(&AllowFromGlobal));
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(&last));
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(static_cast<lettrino::IBackgroundDrawBlocker*>(nullptr)));
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(static_cast<DAppState::DrawBlockerFunction>(nullptr)));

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
  g_allow = true;
}

}  // namespace
