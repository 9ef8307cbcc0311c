/*
 * Checks how an engine instance is made through the C interface, what it holds once made, and what
 * is left behind when it is released or fails to start. The fixture gives a test two scratch
 * folders, one handed over as the base and one reachable through an environment variable, so a
 * result shows which of them the engine used. FailingEngine is passed to StartFileInstance to
 * break one chosen step of the start. The later tests read built-in style names from the
 * instance's locale, first in English, then through a German gettext catalogue that must be in
 * place before the instance is made.
 */
#include <gtest/gtest.h>
#include <libintl.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/host/DLinuxPlatformExtender.h"
#include "lettrino-engine/host/DResourceManager.h"
#include "lettrino-engine/interface/DLTNEngine.h"
#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/interface/LtnInstance.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "platform/core/VString.h"
#include "testsupport/GermanLocale.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::DLTNEngine;
using lettrino::EngineOf;
using lettrino::LTNLocale;
using officina::test::MakeTempDir;
using officina::test::U16;
using officina::test::Wide;

// Working files of these tests stay in the build tree: the default base is a scratch folder too.
class EngineInstance : public ::testing::Test {
 protected:
  // The two folders differ on purpose: a test that finds its files touched under base knows the
  // given path was used, and one that finds them touched under defaultBase knows the environment
  // variable was. The last argument of setenv replaces a value already set outside the test.
  void SetUp() override {
    defaultBase = MakeTempDir();
    base = MakeTempDir();
    setenv("OFFICINA_WORK_DIR", defaultBase.c_str(), 1);
  }
  // The environment belongs to the whole process, so a value left here would reach the tests that
  // run next.
  void TearDown() override { unsetenv("OFFICINA_WORK_DIR"); }

  std::string defaultBase;
  std::string base;
};

// Stops at the first zero unit. A null pointer gives an empty string, so a missing name fails a
// comparison instead of crashing the test.
std::string Utf8(const uint16_t* text) {
  std::u16string wide;
  for (; text != nullptr && *text != 0; ++text) wide.push_back(static_cast<char16_t>(*text));
  return officina::test::Utf8(wide);
}

// Sets the file's times back by 20 days (20 * 24 * 60 * 60 = 1,728,000 seconds) so that a clean-up
// going by age sees it as old. The asserts leave just this helper, not the calling test.
void MakeStaleFile(const std::string& path) {
  ASSERT_TRUE(officina::test::WriteFileBytes(path, {1}));
  const time_t old = std::time(nullptr) - 20 * 24 * 60 * 60;
  // utimensat takes the access time first and the modification time second; both are old,
  // whichever of them is looked at.
  const struct timespec times[2] = {{old, 0}, {old, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

TEST_F(EngineInstance, MakesAnInitialisedInstance) {
  ltn_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, U16(Wide(base)), &file));
  ASSERT_NE(nullptr, file);
  // static_cast checks nothing at run time: it relies on ltn_get_file_instance having made a
  // DLTNEngine.
  auto* engine = static_cast<DLTNEngine*>(EngineOf(file));
  ASSERT_NE(nullptr, engine->GetPlatformExtender());
  EXPECT_STREQ(base.c_str(), engine->GetPlatformExtender()->GetBaseWorkingDirectory());
  ASSERT_NE(nullptr, engine->GetAppState());
  EXPECT_EQ(lettrino::DAppState::kEditModeNormal, engine->GetAppState()->GetAppEditMode());
  // Compares addresses: the engine and its platform extender must share one state object, not hold
  // equal copies. The action manager and the locale are checked the same way below.
  EXPECT_EQ(engine->GetAppState(), engine->GetPlatformExtender()->GetAppState());
  ASSERT_NE(nullptr, engine->GetActionManager());
  EXPECT_EQ(engine->GetLocale(), engine->GetActionManager()->GetLocale());
  EXPECT_NE(nullptr, engine->GetFontManager());
  EXPECT_NE(nullptr, engine->GetClassFactory());
  EXPECT_EQ(nullptr, engine->GetFontPath());
  EXPECT_FALSE(engine->IsFileOpen());
  EXPECT_TRUE(engine->GetRenderSelections());
  ltn_release_file_instance(&file);
  EXPECT_EQ(nullptr, file);
}

TEST_F(EngineInstance, KeepsTheFontFolder) {
  // The bytes c3 bc are one u-umlaut in UTF-8, so the folder's name has to survive the way to
  // UTF-16 for the call and back to the narrow path compared below.
  const std::string fonts = MakeTempDir() + "/f\xc3\xbcnf";
  ASSERT_EQ(0, ::mkdir(fonts.c_str(), 0700));
  ltn_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_get_file_instance(U16(Wide(fonts)), U16(Wide(base)), &file));
  EXPECT_STREQ(fonts.c_str(), EngineOf(file)->GetFontPath());
  ltn_release_file_instance(&file);
  // A folder that cannot be scanned leaves the fonts found before.
  ASSERT_EQ(NO_ERROR, ltn_get_file_instance(U16(Wide(base + "/none")), U16(Wide(base)), &file));
  ltn_release_file_instance(&file);
}

TEST_F(EngineInstance, GetAndReleaseEdgeCases) {
  // The table below stores raw pointers, so the strings behind them are named variables that
  // outlive the loop; a temporary would be gone after its own line.
  const std::u16string given = Wide(base);
  const std::u16string missingFonts = Wide(base + "/no-fonts");
  struct GetCase {
    const char* name;
    const uint16_t* fonts;
    const uint16_t* base;
    bool withOut;
    BrmResult result;
    const char* baseKept;  // null: no instance
  };
  const GetCase cases[] = {
      {"no out variable", nullptr, U16(given), false, generalErrNULLPointer, nullptr},
      {"fonts and base", U16(missingFonts), U16(given), true, NO_ERROR, base.c_str()},
      {"no font folder", nullptr, U16(given), true, NO_ERROR, base.c_str()},
      {"a null base counts as empty", nullptr, nullptr, true, NO_ERROR, ""},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.name);
    ltn_file* file = nullptr;
    EXPECT_EQ(c.result, ltn_get_file_instance(c.fonts, c.base, c.withOut ? &file : nullptr));
    // Both sides must agree. Without an out variable baseKept is null and file was never written,
    // so both are null; with a null base baseKept is "", which is not null, so an instance is
    // required.
    ASSERT_EQ(c.baseKept == nullptr, file == nullptr);
    if (file == nullptr) continue;
    EXPECT_STREQ(c.baseKept, EngineOf(file)->GetPlatformExtender()->GetBaseWorkingDirectory());
    ltn_release_file_instance(&file);
    EXPECT_EQ(nullptr, file) << "the variable is null after a release";
    ltn_release_file_instance(&file);  // a pointer to null does nothing
  }
  ltn_release_file_instance(nullptr);
}

TEST_F(EngineInstance, ReleaseCleansTheWorkingFolder) {
  ltn_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, U16(Wide(base)), &file));
  // mkdir returns 0 only if the folder was not there, so this also shows that making the instance
  // did not create it.
  ASSERT_EQ(0, ::mkdir((base + "/Lettrino").c_str(), 0700));
  MakeStaleFile(base + "/Lettrino/7WdDoc.brm");
  ASSERT_TRUE(officina::test::WriteFileBytes(base + "/Lettrino/8WdDoc.brm", {1}));
  // The release is what cleans: the file dated 20 days back goes, while the one written a moment
  // ago stays, so age decides and not the name pattern.
  ltn_release_file_instance(&file);
  EXPECT_FALSE(Exists(base + "/Lettrino/7WdDoc.brm"));
  EXPECT_TRUE(Exists(base + "/Lettrino/8WdDoc.brm"));
}

// Fails one step of the core initialisation, or the base folder.
class FailingEngine : public DLTNEngine {
 public:
  // A failAt of 0 or more is the number of the core step to fail; a negative one fails the base
  // folder instead. The code is what the chosen place returns.
  FailingEngine(int failAt, BrmResult code) : failAt(failAt), code(code) {}
  BrmResult CallSetBaseWorkingDirectory(const uint16_t* path) override {
    return failAt < 0 ? code : DLTNEngine::CallSetBaseWorkingDirectory(path);
  }

 protected:
  // The steps before the chosen one answer NO_ERROR and really run, so a failure at a late step
  // has earlier work to undo.
  BrmResult BeforeCoreStep(CoreStep step) override { return static_cast<int>(step) == failAt ? code : NO_ERROR; }

 private:
  int failAt;
  BrmResult code;
};

TEST_F(EngineInstance, EachFailedStepLeavesNothing) {
  // Every step, then the base folder (-1); ASan reports whatever a failure leaks.
  for (int step = -1; step <= static_cast<int>(DLTNEngine::CoreStep::kActionManagerInit); ++step) {
    SCOPED_TRACE(step);
    // Each step gets its own code, 0x07370A01 for step -1 and 0x07370A02 for step 0, so an error
    // from another place cannot pass for the expected one.
    const BrmResult code = 0x07370A00u + static_cast<BrmResult>(step + 2);
    // The handle starts as a non-null address that is not an instance. It is not read through; it
    // shows that a failed start writes null itself.
    ltn_file* file = reinterpret_cast<ltn_file*>(&step);
    EXPECT_EQ(code, lettrino::StartFileInstance(new FailingEngine(step, code), U16(Wide(base)),
                                                U16(Wide(base)), &file));
    EXPECT_EQ(nullptr, file);
  }
  ltn_file* file = reinterpret_cast<ltn_file*>(&file);
  // A null engine is answered as a failed allocation, and the handle is cleared here too.
  EXPECT_EQ(generalErrMemoryError, lettrino::StartFileInstance(nullptr, nullptr, nullptr, &file));
  EXPECT_EQ(nullptr, file);
}

TEST_F(EngineInstance, FailedBaseFolderCleansUnderTheDefault) {
  ASSERT_EQ(0, ::mkdir((defaultBase + "/Lettrino").c_str(), 0700));
  MakeStaleFile(defaultBase + "/Lettrino/9WdDoc.brm");
  ltn_file* file = nullptr;
  // With the base folder refused, the engine has no base of its own, so the clean-up on the
  // failure path works under the folder named by OFFICINA_WORK_DIR.
  EXPECT_EQ(vstringErrMemoryError,
            lettrino::StartFileInstance(new FailingEngine(-1, vstringErrMemoryError), nullptr, nullptr, &file));
  EXPECT_EQ(nullptr, file);
  EXPECT_FALSE(Exists(defaultBase + "/Lettrino/9WdDoc.brm"));
}

TEST_F(EngineInstance, StyleNamesInEnglish) {
  struct NameCase {
    uint32_t id;
    const char* name;
  };
  // The ids do not follow the numbers in the names: Table Grid 1, 2 and 3 are 134, 136 and 126. A
  // table put in the order of the names would fail here.
  const NameCase cases[] = {
      {0, "Normal"},         {9, "Heading 9"},          {65, "Default Paragraph Font"}, {85, "Hyperlink"},
      {107, "No List"},      {126, "Table Grid 3"},     {132, "Table List 1"},          {136, "Table Grid 2"},
      {141, "Table List 8"}, {167, "TOC Heading"},      {10, "Index 1"},                {27, "TOC 9"},
      {53, "List 5"},        {72, "List Continue 5"},   {108, "1 / 1.1 / 1.1.1"},        {134, "Table Grid 1"},
  };
  ltn_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, U16(Wide(base)), &file));
  const LTNLocale* locale = static_cast<DLTNEngine*>(EngineOf(file))->GetLocale();
  ASSERT_NE(nullptr, locale);
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.name, Utf8(locale->GetStyleName(c.id)));
    EXPECT_STREQ(c.name, LTNLocale::EnglishStyleName(c.id));
  }
  // The ids from 0 to kStyleCount - 1 have no gaps, and kStyleCount itself, the first id past
  // them, gives null from both lookups.
  for (uint32_t id = 0; id < LTNLocale::kStyleCount; ++id) EXPECT_NE(nullptr, locale->GetStyleName(id)) << id;
  EXPECT_EQ(nullptr, locale->GetStyleName(LTNLocale::kStyleCount));
  EXPECT_EQ(nullptr, LTNLocale::EnglishStyleName(LTNLocale::kStyleCount));
  ltn_release_file_instance(&file);
}

// The test catalogue (German) as the program's text domain while it lives.
class TestCatalogue {
 public:
  // GNU gettext prefers LANGUAGE over the locale, so it is cleared first. The codeset call makes
  // gettext return UTF-8 whatever the locale's own character set, and textdomain makes this
  // catalogue the one that lookups without a domain use.
  TestCatalogue() {
    unsetenv("LANGUAGE");
    bindtextdomain("LettrinoTest", LTN_TEST_LOCALE_DIR);
    bind_textdomain_codeset("LettrinoTest", "UTF-8");
    textdomain("LettrinoTest");
  }
  // "messages" is the domain gettext starts with, so later tests see untranslated names again.
  ~TestCatalogue() { textdomain("messages"); }
  // Not copyable: a copy's destructor would put the domain back while the first object is still in
  // use.
  TestCatalogue(const TestCatalogue&) = delete;
  TestCatalogue& operator=(const TestCatalogue&) = delete;
};

TEST_F(EngineInstance, StyleNamesFromTheProgramsCatalogue) {
  // gettext translates nothing in the C locale, hence the skip without a German one. Declared
  // before the catalogue, the locale is also destroyed after it.
  officina::test::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << "no German locale: " << german.why();
  TestCatalogue catalogue;
  ltn_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, U16(Wide(base)), &file));
  const LTNLocale* locale = static_cast<DLTNEngine*>(EngineOf(file))->GetLocale();
  EXPECT_EQ("Standard", Utf8(locale->GetStyleName(0)));
  // The literal is split because a hex escape takes as many hex digits as follow it: joined, the b
  // and e of "berschrift" would be read as part of \x9c.
  EXPECT_EQ("\xc3\x9c" "berschrift 1", Utf8(locale->GetStyleName(1)));
  EXPECT_EQ(u'\u00dc', locale->GetStyleName(1)[0]) << "one UTF-16 unit for the umlaut";
  EXPECT_EQ("Tabellenraster 2", Utf8(locale->GetStyleName(136)));
  EXPECT_EQ("Heading 2", Utf8(locale->GetStyleName(2))) << "an untranslated name stays English";
  // The resource strings come from the same catalogue, as UTF-8.
  VString footnotes;
  ASSERT_EQ(NO_ERROR, EngineOf(file)->GetPlatformExtender()->GetResourceManager()->GetString(
                          lettrino::DResourceManager::kStringFootnotes, &footnotes));
  EXPECT_STREQ("Fu\xc3\x9fnoten", footnotes.GetNarrowStringPointer());
  ltn_release_file_instance(&file);
}

// The names of a document's style list, through the interface.
std::vector<std::string> StyleNames(ltn_file* file) {
  // The checks here are EXPECT, since googletest's ASSERT macros need a function that returns
  // void.
  std::vector<std::string> names;
  uint32_t count = 0;
  EXPECT_EQ(NO_ERROR, ltn_file_get_num_styles(file, &count));
  for (uint32_t i = 0; i < count; ++i) {
    // A fresh buffer of zeros for each style: if the call fails, the name comes out empty and not
    // as the one before it.
    std::vector<uint16_t> name(256);
    ltn_style_type kind{};
    EXPECT_EQ(NO_ERROR, ltn_file_get_style_information(file, i, &kind, name.data(), 256, nullptr));
    names.push_back(Utf8(name.data()));
  }
  return names;
}

// The engine hands its translated names to the model of each document it opens: the built-in styles
// of a Word 97-2003 document and of a word package are listed under the user's names.
TEST_F(EngineInstance, OpenedDocumentsListBuiltInStylesUnderTheUsersNames) {
  officina::test::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << "no German locale: " << german.why();
  TestCatalogue catalogue;
  const std::string fixtures = officina::test::SourceDir() + "/lettrino-engine/";
  const char* documents[] = {"doc/tests/fixtures/formats.doc", "docx/tests/fixtures/tracked.docx"};
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    ltn_file* file = nullptr;
    ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, U16(Wide(base)), &file));
    ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(fixtures + document)), nullptr, nullptr, nullptr));
    const std::vector<std::string> names = StyleNames(file);
    // Both halves are needed: "Standard" present shows the translated name arrived, "Normal"
    // absent shows it replaced the English one and was not added beside it.
    EXPECT_NE(std::find(names.begin(), names.end(), "Standard"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Normal"), names.end());
    EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
    ltn_release_file_instance(&file);
  }
}

}  // namespace
