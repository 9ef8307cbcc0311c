// Which engine locale and overlay file a process locale gets, and what the bridge does with them.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <set>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/LocaleChoice.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"

namespace {

TEST(ChooseLocale, ThePartsExamples) {
  std::set<QString> files{"/l/cel_de_DE.xml", "/l/cel_fi_FI.xml", "/l/cel_nl_NL.xml", "/l/cel_en_GB.xml",
                          "/l/cel_en_US.xml", "/l/cel_pt_BR.xml", "/l/cel_ru_RU.xml"};
  auto exists = [&](const QString& path) { return files.count(path) != 0; };
  struct Case {
    const char* process;
    const char* name;
    int index;
  } cases[] = {
      {"de_DE", "de_DE", 3},
      {"de_AT", "de_DE", 3},
      {"C", "en_US", 0},
      {"sv_SE", "en_US", 0},
      {"nl_NL", "nl_NL", 0},
      {"fi_FI", "fi_FI", 7},
      {"pt_PT", "pt_BR", 6},
      {"ru", "ru_RU", 8},
      // The codeset and modifier are not part of the locale's name: en_GB users keep their formats.
      {"en_GB.UTF-8", "en_GB", 1},
      {"de_DE.UTF-8@euro", "de_DE", 3},
      {"fr_FR.UTF-8", "fr_FR", 4},  // no file of its own: the list's first "fr" entry
      {"", "en_US", 0},
  };
  for (const Case& c : cases) {
    LocaleChoice choice = chooseLocale(c.process, "/l", exists);
    EXPECT_EQ(c.name, choice.name) << c.process;
    EXPECT_EQ(c.index, choice.engineIndex) << c.process;
    EXPECT_EQ(QString("/l/cel_%1.xml").arg(c.name), choice.overlayPath) << c.process;
  }
}

TEST(InitLocale, SetsTheIndexAndLoadsTheOverlay) {
  QString scratch = cellarium::test::PrepareWindowTest();
  fake::reset();
  std::setlocale(LC_ALL, "C");
  cel_file* instance = nullptr;
  cel_get_file_instance(nullptr, nullptr, &instance);
  DCELFile bridge(instance);
  ASSERT_EQ(0u, bridge.initLocale());
  EXPECT_EQ(0, fake::engine().localeIndex);
  EXPECT_EQ(scratch + "/overlays/cel_en_US.xml", fake::engine().overlayPath);
}

// A window that cannot start says why, in a message that outlives it.
TEST(InitLocale, AFailureEndsTheWindowsInitAndSaysWhy) {
  struct Case {
    const char* failing;
    QString why;
  };
  const QString overlays = "The spreadsheet engine cannot read its locale files in %1. (0x07373801)";
  const Case cases[] = {{"cel_locale_set", overlays},
                        {"cel_locale_load_overlay_string_file", overlays},
                        {"cel_get_file_instance", "The spreadsheet engine cannot be started. (0x07373801)"}};
  for (const Case& c : cases) {
    QString scratch = cellarium::test::PrepareWindowTest();
    cellarium::test::TakeInformationBoxes();
    fake::reset();
    fake::engine().failures[c.failing] = 0x07373801;
    auto window = std::make_unique<CELWindow>(nullptr);
    EXPECT_EQ(0x07373801, window->Init()) << c.failing;
    window.reset();
    EXPECT_EQ(0, fake::engine().instances) << c.failing;
    const QStringList shown = cellarium::test::TakeInformationBoxes();
    ASSERT_EQ(1, shown.size()) << c.failing;
    EXPECT_TRUE(shown[0].contains(c.why.arg(scratch + "/overlays"))) << shown[0].toStdString();
  }
}

}  // namespace
