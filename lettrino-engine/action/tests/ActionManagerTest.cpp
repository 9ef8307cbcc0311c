/*
 * Checks the action manager without any document: what Init keeps when an argument is missing, how
 * callbacks are stored and replaced, and what IsFileOpen answers before a file is opened. Each
 * case works on a fresh DActionManager, so nothing carries over from one to the next.
 */
#include "lettrino-engine/action/DActionManager.h"

#include <gtest/gtest.h>

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/host/DLinuxPlatformExtender.h"
#include "lettrino-engine/host/DLinuxResourceManager.h"
#include "lettrino-engine/interface/LTNLocale.h"

namespace {

using lettrino::DActionManager;

// Two functions with different addresses; the tests compare the pointers and never call them.
void First() {}
void Second() {}

TEST(ActionManager, InitKeepsWhatItIsGiven) {
  lettrino::DLinuxResourceManager resources;
  lettrino::DLinuxPlatformExtender ready;
  ASSERT_EQ(NO_ERROR, ready.Init(&resources));
  lettrino::DLinuxPlatformExtender bare;  // no application state yet
  lettrino::LTNLocale locale;

  struct InitCase {
    const char* name;
    lettrino::DLinuxPlatformExtender* extender;
    lettrino::LTNLocale* locale;
    BrmResult result;
    // Whether the application state is expected afterwards. It is present even without a locale,
    // as the state is taken from the extender before the missing locale ends Init.
    bool withState;
  };
  const InitCase cases[] = {
      {"extender and locale", &ready, &locale, NO_ERROR, true},
      {"no extender", nullptr, &locale, wpActionErrInvalidParam, false},
      {"no locale", &ready, nullptr, wpActionErrInvalidParam, true},
      {"no application state", &bare, &locale, wpActionErrInvalidParam, false},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    DActionManager manager;
    EXPECT_EQ(c.result, manager.Init(c.extender, c.locale));
    EXPECT_EQ(static_cast<IPlatformExtender*>(c.extender), manager.GetExtender()) << "kept even on failure";
    EXPECT_EQ(c.locale, manager.GetLocale());
    EXPECT_EQ(c.withState ? ready.GetAppState() : nullptr, manager.GetAppState());
  }
}

TEST(ActionManager, RegisterCallbackKeepsThreeSlots) {
  DActionManager manager;
  int user = 0;
  EXPECT_EQ(NO_ERROR, manager.RegisterCallback(LTN_CALLBACK_CURSOR_CHANGE, &First, &user));
  EXPECT_EQ(NO_ERROR, manager.RegisterCallback(LTN_CALLBACK_UPDATE_COMMANDS, &Second, nullptr));
  // A type past the three slots is refused, and the checks below show that no slot took its
  // function.
  EXPECT_EQ(wpActionErrInvalidParam, manager.RegisterCallback(static_cast<ltn_callback_type>(3), &Second, &user));
  EXPECT_EQ(&First, manager.GetCallback(LTN_CALLBACK_CURSOR_CHANGE).function);
  EXPECT_EQ(&user, manager.GetCallback(LTN_CALLBACK_CURSOR_CHANGE).user);
  EXPECT_EQ(nullptr, manager.GetCallback(LTN_CALLBACK_INVALIDATE_RECT).function);
  EXPECT_EQ(&Second, manager.GetCallback(LTN_CALLBACK_UPDATE_COMMANDS).function);
  // A second registration replaces the first.
  EXPECT_EQ(NO_ERROR, manager.RegisterCallback(LTN_CALLBACK_CURSOR_CHANGE, &Second, nullptr));
  EXPECT_EQ(&Second, manager.GetCallback(LTN_CALLBACK_CURSOR_CHANGE).function);
}

TEST(ActionManager, NoDocumentAtFirst) {
  DActionManager manager;
  // Starts as true so that the call has to write the false; a null pointer is accepted too.
  bool open = true;
  EXPECT_EQ(NO_ERROR, manager.IsFileOpen(&open));
  EXPECT_FALSE(open);
  EXPECT_EQ(NO_ERROR, manager.IsFileOpen(nullptr));
}

}  // namespace
