/*
 * Checks that the home window's texts come from the German message catalogue with their non-ASCII
 * letters whole. The locale and the catalogue folder are passed through environment variables,
 * which must be set before the text domain is set up and the window is built.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "framework/app/DHomeWindow.h"
#include "framework/app/TextDomain.h"
#include "framework/tests/support/FakeWindows.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "testsupport/GermanLocale.h"

namespace {

// The catalogue made by msgfmt at build time, found through the locale folder's variable, in a
// German locale taken from the environment as a program takes it.
TEST(TextDomainTest, TheHomeWindowSpeaksGermanWithItsLettersIntact) {
  officina::test::FrameworkApplication();
  officina::test::GermanNumericLocale german;
  // Without a German locale on the machine there is nothing to test, so the test is skipped and
  // not failed.
  if (!german.active()) {
    GTEST_SKIP() << "no German locale: " << german.why();
  }
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  // gettext prefers LANGUAGE to LC_ALL when it picks a message language.
  unsetenv("LANGUAGE");
  setenv("OFFICINA_LOCALE_DIR", OFFICINA_FRAMEWORK_LOCALE_DIR, 1);
  setUpTextDomain("FrameworkTest");

  EXPECT_EQ(translatedText("Recent"), QString::fromUtf8("Zuletzt ge\u00f6ffnet"));
  EXPECT_EQ(translatedText("Open"), QString::fromUtf8("\u00d6ffnen"));
  EXPECT_EQ(translatedText("Clear recent files"), "Clear recent files") << "an untranslated text stays";
  officina::test::FakeWindowFactory factory;
  std::unique_ptr<DHomeWindow> home(factory.createHomeWindow());
  ASSERT_EQ(home->buildHomeScreen(), 0);
  auto* heading = home->findChild<QLabel*>("recentHeading");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text(), QString::fromUtf8("Zuletzt ge\u00f6ffnet"));

  unsetenv("LC_ALL");
  unsetenv("OFFICINA_LOCALE_DIR");
  // "messages" is gettext's default domain; like the variables, it holds for the whole process.
  textdomain("messages");
}

}  // namespace
