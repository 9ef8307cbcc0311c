/*
 * Checks the starting values of the application state and the preferences, and that track-change
 * options cross both interfaces by value. The tests change an object after handing it over and
 * read the stored one back, which would expose a kept pointer or reference.
 */
#include "lettrino-engine/host/DAppState.h"

#include <gtest/gtest.h>

#include "lettrino-engine/host/DAppPreferences.h"

namespace {

using lettrino::DAppState;

TEST(AppState, StartsInTheStartingModeWithTracksHidden) {
  DAppState state;
  EXPECT_EQ(DAppState::kEditModeStarting, state.GetAppEditMode());
  EXPECT_FALSE(state.showTrackChanges);
  EXPECT_TRUE(state.IsBackgroundDrawingEnabled()) << "no blockers";
  state.SetAppEditMode(DAppState::kEditModeNormal);
  EXPECT_EQ(DAppState::kEditModeNormal, state.GetAppEditMode());
}

TEST(AppState, TrackChangeOptionsAreCopiedInAndOut) {
  DAppState state;
  lettrino::DTrackChangeOptions out;
  // Seeded with something other than the default 4, so the check below passes only if the getter
  // overwrites it.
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
  // The setter took a pointer; changing the object behind it must not reach the stored 5.
  options.SetInsertionType(2);
  EXPECT_EQ(5u, preferences.GetTrackChangeOptions().GetInsertionType());
  // A null pointer is ignored and does not reset the options to their defaults.
  preferences.SetTrackChangeOptions(nullptr);
  EXPECT_EQ(5u, preferences.GetTrackChangeOptions().GetInsertionType());
}

}  // namespace
