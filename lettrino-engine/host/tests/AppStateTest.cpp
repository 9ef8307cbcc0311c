#include "lettrino-engine/host/DAppState.h"

#include <gtest/gtest.h>

#include "lettrino-engine/host/DAppPreferences.h"

namespace {

using lettrino::DAppState;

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
  EXPECT_EQ(NO_ERROR, state.RegisterBackgroundDrawBlocker(static_cast<IBackgroundDrawBlocker*>(nullptr)));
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

TEST(AppState, TrackChangeOptionsAreCopiedInAndOut) {
  DAppState state;
  lettrino::DTrackChangeOptions out;
  out.SetInsertionType(9);
  ASSERT_EQ(NO_ERROR, state.GetTrackChangeOptions(&out));
  EXPECT_EQ(4u, out.GetInsertionType()) << "the defaults";
  EXPECT_EQ(6u, out.GetDeletionType());
  EXPECT_EQ(generalErrInvalidParameter, state.GetTrackChangeOptions(nullptr));

  lettrino::DTrackChangeOptions changed;
  changed.SetDeletionType(7);
  changed.SetInsertionColorByAuthor(false);
  state.SetTrackChangeOptions(changed);
  changed.SetDeletionType(1);  // the state keeps its own copy
  ASSERT_EQ(NO_ERROR, state.GetTrackChangeOptions(&out));
  EXPECT_EQ(7u, out.GetDeletionType());
  EXPECT_FALSE(out.IsInsertionColorByAuthor());
}

TEST(AppState, PreferencesKeepTheirOwnOptions) {
  lettrino::DAppPreferences preferences;
  EXPECT_EQ(4u, preferences.GetTrackChangeOptions().GetInsertionType());
  lettrino::DTrackChangeOptions options;
  options.SetInsertionType(5);
  preferences.SetTrackChangeOptions(&options);
  options.SetInsertionType(2);
  EXPECT_EQ(5u, preferences.GetTrackChangeOptions().GetInsertionType());
  preferences.SetTrackChangeOptions(nullptr);
  EXPECT_EQ(5u, preferences.GetTrackChangeOptions().GetInsertionType());
}

}  // namespace
