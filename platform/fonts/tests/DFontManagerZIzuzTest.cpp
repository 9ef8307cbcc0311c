/*
 * Tests the base font manager through ListManager, a small subclass that supplies the two device
 * parts: the scan and the default character set. Make builds file paths from fixture names and
 * calls Init, which runs the scan, so indexes follow the order of the names. The tests then check
 * default families, the number of loaded fonts, character sets and the splitting of names. There
 * is no TearDown, so each test releases the manager it made.
 */
#include "platform/fonts/DFontManagerZIzuz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontFixtures.h"
#include "platform/fonts/IBrmFont.h"

namespace {

// The base manager with a device of the test's making: fonts from a list of files and a chosen
// default character set.
class ListManager : public DFontManagerZIzuz {
 public:
  // The parameters hide the members of the same names; within the initialisers the inner names
  // mean the parameters.
  ListManager(std::vector<std::string> files, CharacterSet device) : files(std::move(files)), device(device) {}
  // Stops at the first file that cannot be added and passes its code on, so the files behind it
  // get no index.
  BrmResult ScanForFonts() override {
    for (const std::string& file : files) {
      BrmResult result = AddFontFile(file.c_str());
      if (result != NO_ERROR) return result;
    }
    return NO_ERROR;
  }
  BrmResult GetDeviceDefaultCharset(CharacterSet& set) override {
    set = device;
    return NO_ERROR;
  }

 private:
  std::vector<std::string> files;
  CharacterSet device;
};

class BaseManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (officina::fonttest::FixtureLibrary().empty()) GTEST_SKIP() << "fixture fonts cannot be made";
  }

  // "Arial" becomes Arial.ttf in the fixture library. The caller gets the only reference and has
  // to end with ReleaseFontManager.
  ListManager* Make(const std::vector<std::string>& names, IBrmFontManager::CharacterSet device) {
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back(officina::fonttest::FixtureLibrary() + "/" + name + ".ttf");
    ListManager* manager = new ListManager(files, device);
    EXPECT_EQ(manager->Init(), NO_ERROR);
    return manager;
  }
};

// The base manager passes over Arial, Times New Roman and Courier New although they come first,
// and takes Thorndale MT at 3, Albany MT at 4 and Cumberland MT at 5. The symbol default is simply
// index 0.
TEST_F(BaseManagerTest, DefaultsComeFromTheCandidateFamiliesOnly) {
  ListManager* manager = Make({"Arial", "Times New Roman", "Courier New", "Thorndale MT", "Albany MT",
                               "Cumberland MT"},
                              IBrmFontManager::kCharSetLatin);
  EXPECT_EQ(manager->GetSerifDefault(), 3);
  EXPECT_EQ(manager->GetSansSerifDefault(), 4);
  EXPECT_EQ(manager->GetFixedPitchDefault(), 5);
  EXPECT_EQ(manager->GetSymbolDefault(), 0);
  char name[DFontManagerZIzuz::kNameSize] = "unchanged";
  EXPECT_EQ(manager->MapFontHintToName(IBrmFontManager::kFontKindSerif, name), NO_ERROR);
  EXPECT_STREQ(name, "Thorndale MT");
  EXPECT_EQ(manager->MapFontHintToName(static_cast<IBrmFontManager::FontKind>(9), name), NO_ERROR);
  EXPECT_STREQ(name, "Thorndale MT");
  manager->ReleaseFontManager();
}

// The device manager keeps seven, the base one six. Each font is released at once, so the list's
// own references keep it loaded; the count climbs to 6 at i = 5 and stays there at i = 6, when an
// older font leaves.
TEST_F(BaseManagerTest, TheBaseManagerKeepsSixFontsLoaded) {
  ListManager* manager = Make({"Arial", "Arial Bold", "Arial Italic", "Times New Roman", "Courier New",
                               "Symbol MT", "SansMT2312"},
                              IBrmFontManager::kCharSetLatin);
  for (unsigned i = 0; i < 7; ++i) {
    IBrmFont* font = nullptr;
    ASSERT_EQ(manager->LoadFontFamily(i, &font), NO_ERROR);
    font->ReleaseFont();
    EXPECT_EQ(manager->GetLoadedFontCount(), i < 6 ? i + 1 : 6u);
  }
  manager->ReleaseFontManager();
}

// The same character gives another set under another device default, while Hebrew is decided by
// the character alone.
TEST_F(BaseManagerTest, CjkCharactersTakeTheDevicesSet) {
  ListManager* manager = Make({"Arial"}, IBrmFontManager::kCharSetTraditionalChinese);
  EXPECT_EQ(manager->GetCharacterSet(0x4E2D), IBrmFontManager::kCharSetTraditionalChinese);
  EXPECT_EQ(manager->GetCharacterSet(0x05D0), IBrmFontManager::kCharSetHebrew);
  manager->ReleaseFontManager();
}

TEST_F(BaseManagerTest, StyleWordsSplitTheRequestedName) {
  ListManager* manager = Make({"Arial"}, IBrmFontManager::kCharSetLatin);
  struct Case {
    const char* name;
    bool bold, italic;
    unsigned last;
  };
  // The last field is the index of the final letter of the family part, after separators are
  // trimmed: 4 is the l of "Arial". Style words match in either case and also inside a word, so
  // "Emboldened" is cut before its b at index 2 and leaves 1. A name of style words only leaves no
  // family part.
  const Case cases[] = {
      {"Arial", false, false, 4},          {"Arial Bold", true, false, 4},
      {"Arial,Bold Italic", true, true, 4}, {"Arial Italic BOLD", true, true, 4},
      {"Arial - , bold", true, false, 4},  {"Bold", true, false, DFontManagerZIzuz::kNotFound},
      {"", false, false, DFontManagerZIzuz::kNotFound}, {"Emboldened", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool bold = false, italic = false;
    unsigned last = 0;
    ASSERT_EQ(manager->SearchDesiredNameForBoldAndItalic(c.name, &bold, &italic, &last), NO_ERROR);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(italic, c.italic);
    EXPECT_EQ(last, c.last);
  }
  bool flag = false;
  unsigned last = 0;
  EXPECT_EQ(manager->SearchDesiredNameForBoldAndItalic(nullptr, &flag, &flag, &last), generalErrInvalidParameter);
  EXPECT_EQ(manager->SearchDesiredNameForBoldAndItalic("Arial", &flag, &flag, nullptr), generalErrInvalidParameter);
  IBrmFontManager::FontKind kind = IBrmFontManager::kFontKindNone;
  // When several words match, symbol goes before fixed pitch, and fixed pitch before sans serif. A
  // name without a known word counts as serif.
  EXPECT_EQ(manager->MapNameToFontHint("Courier Symbol", &kind), NO_ERROR);
  EXPECT_EQ(kind, IBrmFontManager::kFontKindSymbol);
  EXPECT_EQ(manager->MapNameToFontHint("Arial Mono", &kind), NO_ERROR);
  EXPECT_EQ(kind, IBrmFontManager::kFontKindFixedPitch);
  EXPECT_EQ(manager->MapNameToFontHint("arial", &kind), NO_ERROR);  // the words are case-sensitive
  EXPECT_EQ(kind, IBrmFontManager::kFontKindSerif);
  EXPECT_EQ(manager->MapNameToFontHint(nullptr, &kind), generalErrInvalidParameter);
  manager->ReleaseFontManager();
}

}  // namespace
