/*
 * Runs a DFontManagerOrla over temporary folders of fixture fonts and checks which file a request
 * for a name, a style, a kind or a script ends up with. SetUp points the fallback variable at a
 * private path, then Start makes the folder, creates the manager, calls Init and has SetFontPath
 * scan the folder. Fonts are numbered in scan order, so fixture names such as 1.ttf and 2.ttf fix
 * the indexes the tests expect. Map, MapScript, NameAt and Names turn those indexes back into face
 * names. The manager is counted by references, and TearDown gives back the one left in the
 * fixture.
 */
#include "platform/fonts/DFontManagerOrla.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "platform/core/VString.h"
#include "platform/fonts/DBrmGrayMap.h"
#include "platform/fonts/DFontZIzuz.h"
#include "platform/fonts/FontFolders.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::fonttest::MakeLibraryFolder;
using Files = std::vector<std::pair<std::string, std::string>>;
using Kind = IBrmFontManager::FontKind;

// Preset for index out-parameters. No fixture folder holds that many fonts, so an index that still
// has this value shows that the call wrote nothing.
constexpr unsigned kUntouched = 0xDEADBEEF;

// A device manager over a fixture folder; the fallback folder is a private one of the test (empty
// unless the test fills it), so that whatever the machine has installed stays out.
class ManagerTest : public ::testing::Test {
 protected:
  // Only the path of the fallback folder is made up here, not the folder itself; Start still
  // expects NO_ERROR from Init and SetFontPath. The variable is set before a test creates its
  // manager.
  void SetUp() override {
    if (officina::fonttest::FixtureLibrary().empty()) GTEST_SKIP() << "fixture fonts cannot be made";
    fallback = officina::test::MakeTempDir() + "/fallback";
    setenv("OFFICINA_FALLBACK_FONT_DIR", fallback.c_str(), 1);
  }
  // gtest also calls this after a skip in SetUp or a failed ASSERT, when the manager may not exist
  // yet. A test that releases the manager itself must therefore replace or null the pointer, or it
  // would be released twice.
  void TearDown() override {
    if (manager != nullptr) manager->ReleaseFontManager();
    unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  }

  // Creates and initialises the manager, then hands it a folder with these files.
  void Start(const Files& files) {
    // A failed ASSERT leaves Start but not the test that called it. The manager pointer is
    // overwritten without a release, so a test that calls Start a second time has to release the
    // first manager itself.
    folder = MakeLibraryFolder(files);
    ASSERT_FALSE(folder.empty());
    manager = new DFontManagerOrla();
    ASSERT_EQ(manager->Init(), NO_ERROR);
    ASSERT_EQ(manager->SetFontPath(folder.c_str()), NO_ERROR);
  }

  // Uses EXPECT because ASSERT needs a function returning void. The zeroed file makes a failed
  // lookup come back as an empty name.
  std::string NameAt(unsigned index) {
    DFontManagerZIzuz::FontFile file{};
    EXPECT_EQ(manager->GetFontFile(index, &file), NO_ERROR);
    return file.name;
  }

  // Lists the names by index, so comparing the result checks the number of fonts, their order and
  // the dropped duplicates in one step.
  std::vector<std::string> Names() {
    unsigned count = 0;
    EXPECT_EQ(manager->GetFamilyCount(&count), NO_ERROR);
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i) names.push_back(NameAt(i));
    return names;
  }

  struct Answer {
    BrmResult result;
    std::string name;  // "" when the index was not written
    // Preset to false by both helpers, so false can also mean that the call did not write it.
    bool exact;
  };

  // Asks by plain name and kind; a null name is passed on as it is and stands for a request
  // without a name.
  Answer Map(const char* name, Kind kind = IBrmFontManager::kFontKindNone) {
    unsigned index = kUntouched;
    bool exact = false;
    BrmResult result = manager->MapFont(name, kind, &index, &exact);
    return {result, index == kUntouched ? std::string() : NameAt(index), exact};
  }

  // The name stays "Arial" and the styles stay off, so differences between answers come from the
  // character set. The spec points to the local VString, which has to live until MapFont returns.
  Answer MapScript(IBrmFontManager::CharacterSet set) {
    VString name;
    name.SetString("Arial", VString::kUnknown, VString::kEncodingWindows1252);
    DFontSpec spec{&name, set, IBrmFontManager::kFontKindNone, 10, false, false, 1.0f};
    unsigned index = kUntouched;
    bool exact = false;
    BrmResult result = manager->MapFont(spec, &index, &exact);
    return {result, index == kUntouched ? std::string() : NameAt(index), exact};
  }

  std::string fallback;
  std::string folder;
  DFontManagerOrla* manager = nullptr;
};

// Traced in name order: a.ttf gets index 0 and b.ttf 1, d.ttf repeats the face of a.ttf and is
// dropped, e.ttf is not accepted, f.ttf gets 2, and the folder sub sorts last, so its c.ttf gets
// 3.
TEST_F(ManagerTest, TheScanTakesFilesInNameOrderOnceEachAndSkipsWhatIsNoFont) {
  Start({{"b.ttf", "Arial Bold"}, {"a.ttf", "Arial"}, {"d.ttf", "Arial"},
         {"sub/c.ttf", "Arial Italic"}, {"e.ttf", "Zero Em"}, {"f.ttf", "Courier New"}});
  const std::string text = "not a font";
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/c.txt", std::vector<uint8_t>(text.begin(), text.end())));
  // The file added after the scan is found by a fresh manager: a text file among the fonts.
  manager->ReleaseFontManager();
  manager = new DFontManagerOrla();
  ASSERT_EQ(manager->Init(), NO_ERROR);
  ASSERT_EQ(manager->SetFontPath(folder.c_str()), NO_ERROR);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arial", "Arial Bold", "Courier New", "Arial Italic"}));
  DFontManagerZIzuz::FontFile file{};
  ASSERT_EQ(manager->GetFontFile(1, &file), NO_ERROR);
  // The path is built from the folder as it was given to SetFontPath, and files in subfolders
  // carry the subfolder in it.
  EXPECT_EQ(std::string(file.path), folder + "/b.ttf");
  EXPECT_EQ(file.faceIndex, 0u);
  EXPECT_EQ(file.bold, 1);
  EXPECT_EQ(file.italic, 0);
  ASSERT_EQ(manager->GetFontFile(3, &file), NO_ERROR);
  EXPECT_EQ(std::string(file.path), folder + "/sub/c.ttf");
  EXPECT_EQ(file.bold, 0);
  EXPECT_EQ(file.italic, 1);
  EXPECT_EQ(manager->GetFamilyCount(nullptr), generalErrInvalidParameter);
}

// sub/up leads back to the top folder, sub/self to sub itself, and again is a second way into sub.
// A scan that followed such links without limit would not return, so finishing at all is part of
// the check.
TEST_F(ManagerTest, ALinkLoopInTheFolderEnds) {
  Start({{"a.ttf", "Arial"}});
  // The first scan is over and the same path would not be scanned again, so a new manager is
  // needed after the links are made. Nulling the pointer keeps TearDown from a second release if
  // an ASSERT below fails first.
  manager->ReleaseFontManager();
  manager = nullptr;
  std::string sub = folder + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ASSERT_EQ(symlink("..", (sub + "/up").c_str()), 0);
  ASSERT_EQ(symlink(".", (sub + "/self").c_str()), 0);
  ASSERT_EQ(symlink(sub.c_str(), (folder + "/again").c_str()), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(officina::fonttest::FixtureLibrary() + "/Courier New.ttf", &bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(sub + "/m.ttf", bytes));
  manager = new DFontManagerOrla();
  ASSERT_EQ(manager->Init(), NO_ERROR);
  ASSERT_EQ(manager->SetFontPath(folder.c_str()), NO_ERROR);
  // m.ttf can be reached through again and through sub, yet Courier New is listed once, under the
  // path that was met first.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arial", "Courier New"}));
  DFontManagerZIzuz::FontFile file{};
  ASSERT_EQ(manager->GetFontFile(1, &file), NO_ERROR);
  EXPECT_EQ(std::string(file.path), folder + "/again/m.ttf");  // "again" sorts before "sub"
}

// Start is not used because it insists on NO_ERROR. The entries sort as a.ttf, b-dangling, c.ttf:
// the first is added, the link without a target stops the scan, and c.ttf is not reached. What was
// found before the error stays in the list.
TEST_F(ManagerTest, AnEntryWhoseStatusCannotBeReadEndsTheScanWithAnError) {
  folder = MakeLibraryFolder({{"a.ttf", "Arial"}, {"c.ttf", "Courier New"}});
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(symlink((folder + "/nowhere").c_str(), (folder + "/b-dangling").c_str()), 0);
  manager = new DFontManagerOrla();
  ASSERT_EQ(manager->Init(), NO_ERROR);
  EXPECT_EQ(manager->SetFontPath(folder.c_str()), generalErrUnknownError);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arial"}));
}

// Length limits differ by entry point: a face name read from a file is cut to 49 characters, a
// requested name of 64 bytes is refused, a name given to AddMapping is cut to 63, and an overlong
// path is refused.
TEST_F(ManagerTest, ANameLongerThanTheNameFieldIsCutAtTheFieldsEnd) {
  Start({{"a.ttf", officina::fonttest::kLongFixtureName}});
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], std::string(officina::fonttest::kLongFixtureName).substr(0, 49));
  // Names of 64 bytes and more never reach the fixed fields.
  std::string tooLong(64, 'x');
  // The refusal comes before anything is written: the index keeps its preset and the cache stays
  // empty.
  Answer answer = Map(tooLong.c_str());
  EXPECT_EQ(answer.result, vstringErrBufferTooSmall);
  EXPECT_EQ(answer.name, "");
  EXPECT_EQ(manager->GetMappingCount(), 0u);
  // Direct callers with long names get bounded copies.
  std::string longer(300, 'y');
  EXPECT_EQ(manager->AddMapping(longer.c_str(), 0, true), NO_ERROR);
  DFontManagerZIzuz::FontMapping* mapping = nullptr;
  // The entry is stored under the cut name, so it is found with 63 letters although 300 were
  // handed in.
  EXPECT_EQ(manager->GetMapping(std::string(63, 'y').c_str(), &mapping), NO_ERROR);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(strlen(mapping->name), 63u);
  std::string longPath = "/" + std::string(300, 'p');
  // Cutting a path, unlike cutting a name, would make it point to a different file, so the call
  // has to fail.
  EXPECT_EQ(manager->AddFontFile(longPath.c_str()), generalErrInvalidParameter);
}

// Covers the ways a name can be resolved: an equal face name is exact, while a match by prefix, by
// a known family of the same kind or by a default returns NO_ERROR with exact false.
TEST_F(ManagerTest, RequestsMapByExactNameByPrefixWithStyleWordsAndByKind) {
  Start({{"1.ttf", "Arial"}, {"2.ttf", "Arial Bold"}, {"3.ttf", "Arial Italic"},
         {"4.ttf", "Times New Roman"}, {"5.ttf", "Courier New"}});
  struct Case {
    const char* request;
    Kind kind;
    const char* font;
    bool exact;
  };
  const Case cases[] = {
      {"Arial Bold", IBrmFontManager::kFontKindNone, "Arial Bold", true},
      {"Arial, Bold", IBrmFontManager::kFontKindNone, "Arial", false},
      {"Arial Italic", IBrmFontManager::kFontKindNone, "Arial Italic", true},
      // Asking for italic also accepts an upright face; the order of the files decides.
      {"Arial-italic", IBrmFontManager::kFontKindNone, "Arial", false},
      {"Arial Narrow", IBrmFontManager::kFontKindNone, "Arial", false},
      {"Verdana", IBrmFontManager::kFontKindNone, "Arial", false},
      {"Courier", IBrmFontManager::kFontKindNone, "Courier New", false},
      {"Lucida Console", IBrmFontManager::kFontKindNone, "Courier New", false},
      {"Georgia", IBrmFontManager::kFontKindNone, "Times New Roman", false},
      {"Unknown Face", IBrmFontManager::kFontKindNone, "Times New Roman", false},
      {"Unknown Face", IBrmFontManager::kFontKindSansSerif, "Times New Roman", false},  // cached
      {"Other Face", IBrmFontManager::kFontKindSansSerif, "Arial", false},
      {"Other Mono", IBrmFontManager::kFontKindNone, "Courier New", false},
      {"Symbolic", IBrmFontManager::kFontKindNone, "Times New Roman", false},
      {"Bold", IBrmFontManager::kFontKindNone, "Times New Roman", false},
      {"", IBrmFontManager::kFontKindNone, "Times New Roman", false},
  };
  // The rows share one manager, so their order matters: an earlier row leaves a cached answer for
  // its name. "Unknown Face" shows it, as the second request asks for a sans serif but still gets
  // the cached Times New Roman, while the new name "Other Face" of the same kind gets Arial.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Answer answer = Map(c.request, c.kind);
    EXPECT_EQ(answer.result, NO_ERROR);
    EXPECT_EQ(answer.name, c.font);
    EXPECT_EQ(answer.exact, c.exact);
  }
  // The answer for Arial Narrow is cached under the requested name.
  DFontManagerZIzuz::FontMapping* mapping = nullptr;
  // A lookup in the cache, not a new mapping. The entry keeps the index together with exact as
  // false, so it still tells a substitute from a real match.
  ASSERT_EQ(manager->GetMapping("Arial Narrow", &mapping), NO_ERROR);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(NameAt(static_cast<unsigned>(mapping->index)), "Arial");
  EXPECT_FALSE(mapping->exact);
}

// Here the styles come as flags in the spec and not as words in the name. The name picks the
// family, then the flags pick among its faces: Verdana in bold first becomes Arial, then Arial
// Bold. The exact flag speaks of the name only, so Arial in bold italic is exact although just the
// bold face exists.
TEST_F(ManagerTest, BoldAndItalicRequestsTakeTheFamilysOwnFaces) {
  Start({{"1.ttf", "Arial"}, {"2.ttf", "Arial Bold"}, {"3.ttf", "Arial Italic"}, {"4.ttf", "Times New Roman"},
         {"5.ttf", "Bitstream Vera Sans"}, {"6.ttf", "Courier New"}});
  struct Case {
    const char* request;
    Kind kind;
    bool bold, italic;
    const char* face;
    bool exact;
  };
  const Case cases[] = {
      {"Arial", IBrmFontManager::kFontKindNone, false, false, "Arial", true},
      {"Arial", IBrmFontManager::kFontKindNone, true, false, "Arial Bold", true},
      {"Arial", IBrmFontManager::kFontKindNone, false, true, "Arial Italic", true},
      // No bold italic face: the bold one, slanted when drawn.
      {"Arial", IBrmFontManager::kFontKindNone, true, true, "Arial Bold", true},
      // A family without a bold face keeps its upright one (emboldened when drawn).
      {"Times New Roman", IBrmFontManager::kFontKindNone, true, false, "Times New Roman", true},
      {"Bitstream Vera Sans", IBrmFontManager::kFontKindNone, true, true, "Bitstream Vera Sans", true},
      // A substitute family also gives its styled faces.
      {"Verdana", IBrmFontManager::kFontKindNone, true, false, "Arial Bold", false},
      {"Unknown Face", IBrmFontManager::kFontKindSansSerif, false, true, "Arial Italic", false},
      // A face asked for by its styled name keeps its style.
      {"Arial Italic", IBrmFontManager::kFontKindNone, true, false, "Arial Italic", true},
      {"Arial Bold", IBrmFontManager::kFontKindNone, false, false, "Arial Bold", true},
      // Cached names answer by the request's styles too.
      {"Arial", IBrmFontManager::kFontKindNone, false, false, "Arial", true},
      {"Verdana", IBrmFontManager::kFontKindNone, false, true, "Arial Italic", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
    VString name;
    ASSERT_EQ(name.SetString(c.request, VString::kUnknown, VString::kEncodingWindows1252), NO_ERROR);
    DFontSpec spec{&name, IBrmFontManager::kCharSetLatin, c.kind, 10, c.bold, c.italic, 1.0f};
    unsigned index = kUntouched;
    // Preset to the opposite of what is expected, so a call that leaves it unwritten fails the
    // row.
    bool exact = !c.exact;
    EXPECT_EQ(manager->MapFont(spec, &index, &exact), NO_ERROR);
    EXPECT_EQ(index == kUntouched ? std::string() : NameAt(index), c.face);
    EXPECT_EQ(exact, c.exact);
  }
  EXPECT_EQ(NameAt(static_cast<unsigned>(manager->GetSerifDefault())), "Times New Roman");
}

// A face that is bold or italic by itself is drawn as it is; only a style it lacks is synthesised.
TEST_F(ManagerTest, StyledFacesAreNotEmboldenedOrSlantedAgain) {
  Start({{"1.ttf", "Arial"}, {"2.ttf", "Arial Bold"}, {"3.ttf", "Arial Italic"}});
  // Turns a drawn 'd' into one string of size, advance and pixels, or "" on failure, so that two
  // drawings can be compared with ==. Repeated loads of one index can return the same font object,
  // so size and both styles are set on every call.
  auto render = [this](unsigned index, bool bold, bool italic) {
    IBrmFont* font = nullptr;
    std::string pixels;
    if (manager->LoadFontFamily(index, &font) != NO_ERROR || font == nullptr) return pixels;
    font->SetSizeInTwips(24 * 20);
    font->SetBold(bold);
    font->SetItalics(italic);
    void* map = nullptr;
    if (font->GetGrayMap('d', &map) == NO_ERROR && map != nullptr) {
      const auto* g = static_cast<const DBrmGrayMap*>(map);
      // The pixel bytes may contain zeros, so the string is built with an explicit length of
      // bytesPerRow times height. It copies the pixels, which lets the map be freed right after.
      pixels = std::to_string(g->width) + "x" + std::to_string(g->height) + "+" + std::to_string(g->advanceX) + ":" +
               std::string(reinterpret_cast<const char*>(g->Pixels()), static_cast<size_t>(g->bytesPerRow) * g->height);
      font->FreeGrayMap(&map);
    }
    font->ReleaseFont();
    return pixels;
  };
  const std::string plain = render(0, false, false);
  // A failed drawing gives "", so this has to be ruled out before the comparisons with it mean
  // anything.
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(render(0, true, false), plain);
  EXPECT_NE(render(0, false, true), plain);
  // Two failures would also compare equal; the unequal check on the same face just below excludes
  // that, since at least one of its sides must then have drawn something.
  EXPECT_EQ(render(1, true, false), render(1, false, false));
  EXPECT_NE(render(1, true, true), render(1, false, false));
  EXPECT_EQ(render(2, false, true), render(2, false, false));
  EXPECT_NE(render(2, true, true), render(2, false, false));
}

// With a null name only the kind counts, and the answer is the default the manager chose after its
// scan. A kind outside the known ones still returns NO_ERROR and the serif font, but with exact
// false.
TEST_F(ManagerTest, RequestsWithoutANameTakeTheDefaultOfTheirKind) {
  Start({{"1.ttf", "Symbol"}, {"2.ttf", "Arial"}, {"3.ttf", "Times New Roman"}, {"4.ttf", "Courier New"}});
  struct Case {
    Kind kind;
    const char* font;
    bool exact;
  };
  const Case cases[] = {
      {IBrmFontManager::kFontKindNone, "Times New Roman", true},
      {IBrmFontManager::kFontKindSerif, "Times New Roman", true},
      {IBrmFontManager::kFontKindSansSerif, "Arial", true},
      {IBrmFontManager::kFontKindFixedPitch, "Courier New", true},
      // The symbol kind takes the first font file; a plain "Symbol" is found by its prefix only.
      {IBrmFontManager::kFontKindSymbol, "Symbol", false},
      {static_cast<Kind>(7), "Times New Roman", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Answer answer = Map(nullptr, c.kind);
    EXPECT_EQ(answer.result, NO_ERROR);
    EXPECT_EQ(answer.name, c.font);
    EXPECT_EQ(answer.exact, c.exact);
  }
  // None of the requests above had a name to store an answer under, so the cache is still empty.
  EXPECT_EQ(manager->GetMappingCount(), 0u);
  EXPECT_EQ(manager->GetSymbolDefault(), 0);
  EXPECT_EQ(manager->GetSerifDefault(), 2);
  EXPECT_EQ(manager->GetSansSerifDefault(), 1);
  EXPECT_EQ(manager->GetFixedPitchDefault(), 3);
}

// None of the usual families is present. Cumberland MT stands in for fixed pitch and Bitstream
// Vera Sans for sans serif; no serif candidate exists, so that default falls to index 0, which
// here is Symbol MT.
TEST_F(ManagerTest, TheDefaultsFallBackOnTheirCandidateFamiliesAndOnTheFirstFile) {
  Start({{"1.ttf", "Symbol MT"}, {"2.ttf", "Cumberland MT"}, {"3.ttf", "Bitstream Vera Sans"}});
  EXPECT_EQ(manager->GetFixedPitchDefault(), 1);
  EXPECT_EQ(manager->GetSansSerifDefault(), 2);
  EXPECT_EQ(manager->GetSerifDefault(), 0);
  // A sans serif name that is not installed ends at the sans serif default.
  EXPECT_EQ(Map("Helvetica").name, "Bitstream Vera Sans");
}

// Scans a second folder into the same manager. Its faces are added behind Symbol MT and the
// defaults are chosen again, so the usual family names then lead to the Liberation faces.
TEST_F(ManagerTest, TheInstalledLiberationFacesServeAsDefaults) {
  Start({{"0.ttf", "Symbol MT"}});
  // The installed files under their own names, as the setup script links them.
  ASSERT_EQ(mkdir((folder + "/more").c_str(), 0700), 0);
  for (const char* key : {"sans", "serif", "mono", "dejavu"}) {
    std::string source = officina::fonttest::SourceFont(key);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(source, &bytes));
    // Keeps the part of the path after the last slash, since file names decide the scan order.
    // Without a slash, rfind gives npos, which becomes 0 when 1 is added, and the whole string is
    // used.
    ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/more/" + source.substr(source.rfind('/') + 1), bytes));
  }
  // The folder more lies inside the one Start scanned but was created later, so its fonts are
  // still unknown at this point.
  ASSERT_EQ(manager->SetFontPath((folder + "/more").c_str()), NO_ERROR);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Symbol MT", "DejaVu Sans", "Liberation Mono", "Liberation Sans",
                                               "Liberation Serif"}));
  EXPECT_EQ(Map("Times New Roman").name, "Liberation Serif");
  EXPECT_EQ(Map("Arial").name, "Liberation Sans");
  EXPECT_EQ(Map("Courier New").name, "Liberation Mono");
  EXPECT_EQ(Map(nullptr, IBrmFontManager::kFontKindSymbol).name, "Symbol MT");
}

// These replacements are reported as exact, unlike Verdana becoming Arial. They even go before an
// installed face of the requested name: "Symbol" is there as 1.ttf, yet the request gets Symbol MT
// from 2.ttf.
TEST_F(ManagerTest, SymbolAndDingbatFontsAreSubstituted) {
  Start({{"1.ttf", "Symbol"}, {"2.ttf", "Symbol MT"}, {"3.ttf", "YingyDingSpecial"},
         {"4.ttf", "Monotype Sorts"}, {"5.ttf", "Times New Roman"}});
  struct Case {
    const char* request;
    const char* font;
    bool exact;
  };
  const Case cases[] = {
      {"Symbol", "Symbol MT", true},
      {"Wingdings", "YingyDingSpecial", true},
      {"Wingdings 2", "YingyDingSpecial", true},
      {"webdings", "YingyDingSpecial", true},
      {"ITC Zapf Dingbats", "Monotype Sorts", true},
      {"ZapfDingbats", "Monotype Sorts", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Answer answer = Map(c.request);
    EXPECT_EQ(answer.result, NO_ERROR);
    EXPECT_EQ(answer.name, c.font);
    EXPECT_EQ(answer.exact, c.exact);
  }
}

// Traced: after Face 1 to Face 15 the cache is full. Asking for Face 1 again gives the order 2 to
// 15, 1; adding Face 16 drops the front entry and leaves 3 to 15, 1, 16, which is again fifteen.
TEST_F(ManagerTest, TheMappingCacheKeepsFifteenNamesMostRecentLast) {
  Start({{"1.ttf", "Arial"}, {"2.ttf", "Times New Roman"}});
  for (int i = 1; i <= 15; ++i) Map(("Face " + std::to_string(i)).c_str());
  EXPECT_EQ(manager->GetMappingCount(), 15u);
  // Mapping Face 1 again moves it to the end; the sixteenth name then evicts Face 2.
  EXPECT_EQ(Map("Face 1").name, "Times New Roman");
  Map("Face 16");
  EXPECT_EQ(manager->GetMappingCount(), 15u);
  DFontManagerZIzuz::FontMapping* mapping = nullptr;
  // A name that is not cached is no error: the call returns NO_ERROR and sets the pointer to null,
  // so callers have to look at the pointer.
  ASSERT_EQ(manager->GetMapping("Face 2", &mapping), NO_ERROR);
  EXPECT_EQ(mapping, nullptr);
  ASSERT_EQ(manager->GetMapping("Face 1", &mapping), NO_ERROR);
  EXPECT_NE(mapping, nullptr);
  ASSERT_EQ(manager->GetMapping("Face 3", &mapping), NO_ERROR);
  EXPECT_NE(mapping, nullptr);
  ASSERT_EQ(manager->GetMapping("Face 16", &mapping), NO_ERROR);
  EXPECT_NE(mapping, nullptr);
  IBrmFontManager::CharacterSet set = IBrmFontManager::kCharSetLatin;
  EXPECT_EQ(manager->GetMapping(set, &mapping), NO_ERROR);
  EXPECT_EQ(manager->GetMapping(set, nullptr), generalErrInvalidParameter);
}

// A Chinese, Hebrew, Arabic or Thai set overrides the name: MapScript asks for "Arial", which is
// installed, and still gets a Chinese font. The sets other than traditional Chinese and the device
// default go to SansMT2312.
TEST_F(ManagerTest, ScriptsMapToTheChineseFonts) {
  Start({{"1.ttf", "Arial"}, {"2.ttf", "SansMT950_HKSCS"}, {"3.ttf", "SansMT2312"}});
  EXPECT_EQ(MapScript(IBrmFontManager::kCharSetSimplifiedChinese).name, "SansMT2312");
  EXPECT_EQ(MapScript(IBrmFontManager::kCharSetTraditionalChinese).name, "SansMT950_HKSCS");
  EXPECT_EQ(MapScript(IBrmFontManager::kCharSetHebrew).name, "SansMT2312");
  EXPECT_EQ(MapScript(IBrmFontManager::kCharSetArabic).name, "SansMT2312");
  EXPECT_EQ(MapScript(IBrmFontManager::kCharSetThai).name, "SansMT2312");
  EXPECT_EQ(MapScript(static_cast<IBrmFontManager::CharacterSet>(4)).name, "SansMT2312");
  // The device's default set is Latin, which counts as traditional Chinese here.
  Answer device = MapScript(IBrmFontManager::kCharSetDeviceDefault);
  EXPECT_EQ(device.name, "SansMT950_HKSCS");
  EXPECT_TRUE(device.exact);
}

// With one Chinese font present it serves the other script too. With none, the call returns
// NO_ERROR but leaves the index unwritten and caches nothing, so the result code alone does not
// tell a caller that a font was found.
TEST_F(ManagerTest, ScriptsFallBackOnTheOtherChineseFontOrOnNothing) {
  Start({{"1.ttf", "Arial"}, {"2.ttf", "SansMT2312"}});
  EXPECT_EQ(MapScript(IBrmFontManager::kCharSetTraditionalChinese).name, "SansMT2312");
  // Start overwrites the pointer, so the first manager is released before it runs again.
  manager->ReleaseFontManager();
  manager = nullptr;
  Start({{"1.ttf", "Arial"}});
  Answer answer = MapScript(IBrmFontManager::kCharSetSimplifiedChinese);
  EXPECT_EQ(answer.result, NO_ERROR);
  EXPECT_EQ(answer.name, "");
  EXPECT_EQ(manager->GetMappingCount(), 0u);
}

// The table probes the edges of the ranges: 0x9FBF still counts as Chinese and 0x9FC0 does not,
// 0xFF01 does and 0xFFF0 does not, and 0x058F and 0x0E80 lie just outside Hebrew and Thai.
// Characters in no range are Latin.
TEST_F(ManagerTest, CharacterSetsOfCharacters) {
  Start({{"1.ttf", "Arial"}});
  struct Case {
    unsigned short character;
    IBrmFontManager::CharacterSet set;
  };
  const Case cases[] = {
      {0x0041, IBrmFontManager::kCharSetLatin},  {0x05D0, IBrmFontManager::kCharSetHebrew},
      {0x4E2D, IBrmFontManager::kCharSetSimplifiedChinese}, {0x3000, IBrmFontManager::kCharSetSimplifiedChinese},
      {0x9FBF, IBrmFontManager::kCharSetSimplifiedChinese}, {0x9FC0, IBrmFontManager::kCharSetLatin},
      {0xFF01, IBrmFontManager::kCharSetSimplifiedChinese}, {0xFFF0, IBrmFontManager::kCharSetLatin},
      {0x0627, IBrmFontManager::kCharSetArabic}, {0x0E01, IBrmFontManager::kCharSetThai},
      {0x0E80, IBrmFontManager::kCharSetLatin},  {0x058F, IBrmFontManager::kCharSetLatin},
  };
  // The character is printed as a decimal number when a row fails, for example 20013 for 0x4E2D.
  for (const Case& c : cases) EXPECT_EQ(manager->GetCharacterSet(c.character), c.set) << c.character;
}

// The list holds seven fonts. Loading indexes 0 to 7 in turn makes eight, so the oldest, index 0,
// is dropped from the list while the test still holds its own reference.
TEST_F(ManagerTest, TheDeviceManagerKeepsSevenFontsLoaded) {
  Files files;
  const char* names[] = {"Arial", "Arial Bold", "Arial Italic", "Times New Roman", "Courier New",
                         "Symbol MT", "SansMT2312", "Monotype Sorts"};
  for (int i = 0; i < 8; ++i) files.push_back({std::to_string(i) + ".ttf", names[i]});
  Start(files);
  IBrmFont* first = nullptr;
  // The suffix matters: a plain 0 could also be a null IBrmStream pointer, and the call would be
  // ambiguous between the two overloads.
  ASSERT_EQ(manager->LoadFontFamily(0u, &first), NO_ERROR);
  IBrmFont* again = nullptr;
  ASSERT_EQ(manager->LoadFontFamily(0u, &again), NO_ERROR);
  EXPECT_EQ(again, first);
  // The second load returned the same object with one more reference, which has to be given back
  // separately.
  again->ReleaseFont();
  for (unsigned i = 1; i < 8; ++i) {
    IBrmFont* font = nullptr;
    ASSERT_EQ(manager->LoadFontFamily(i, &font), NO_ERROR);
    font->ReleaseFont();
  }
  EXPECT_EQ(manager->GetLoadedFontCount(), 7u);
  // The first font left the list but lives on with the caller's reference; loading family 0
  // again makes a new font.
  IBrmFont* anew = nullptr;
  ASSERT_EQ(manager->LoadFontFamily(0u, &anew), NO_ERROR);
  // Comparing addresses works because first is still held; a freed font could have had its memory
  // used again for the new one.
  EXPECT_NE(anew, first);
  VString* name = nullptr;
  ASSERT_EQ(first->GetName(&name), NO_ERROR);
  EXPECT_STREQ(name->GetNarrowStringPointer(), "Arial");
  EXPECT_EQ(name->GetEncoding(), VString::kEncodingWindows1252);
  // GetName hands over a new VString that the caller has to delete.
  delete name;
  first->ReleaseFont();
  anew->ReleaseFont();
  IBrmFont* none = nullptr;
  // Eight files give indexes 0 to 7, so 8 is the first one past the end; the font pointer stays
  // null.
  EXPECT_EQ(manager->LoadFontFamily(8, &none), generalErrMemoryError);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(manager->LoadFontFamily(0u, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(manager->LoadFontFamily(static_cast<IBrmStream*>(nullptr), &none), generalErrNotImplemented);
}

// SetFontPath compares the path with the current one before it scans. The same path again is a
// successful call that does nothing, so a file added later is not seen and the cache survives.
TEST_F(ManagerTest, SetFontPathOncePerFolderAndAFolderThatCannotBeOpened) {
  Start({{"1.ttf", "Arial"}, {"2.ttf", "Times New Roman"}});
  Map("Some Face");
  EXPECT_EQ(manager->GetMappingCount(), 1u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(officina::fonttest::FixtureLibrary() + "/Courier New.ttf", &bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/3.ttf", bytes));
  EXPECT_EQ(manager->SetFontPath(folder.c_str()), NO_ERROR);
  EXPECT_EQ(Names().size(), 2u);
  EXPECT_EQ(manager->GetMappingCount(), 1u);

  std::string missing = folder + "/missing";
  // The missing folder becomes the current path although its scan fails. The cache is emptied and
  // the four defaults are left at 0, also the serif one, though Times New Roman sits at index 1.
  EXPECT_EQ(manager->SetFontPath(missing.c_str()), generalErrUnknownError);
  EXPECT_STREQ(manager->GetFontPath(), missing.c_str());
  EXPECT_EQ(manager->GetMappingCount(), 0u);
  EXPECT_EQ(manager->GetSerifDefault(), 0);
  EXPECT_EQ(manager->GetSansSerifDefault(), 0);
  EXPECT_EQ(manager->GetFixedPitchDefault(), 0);
  EXPECT_EQ(manager->GetSymbolDefault(), 0);
  // The failed path is already the current one, so the repeated call returns NO_ERROR without
  // trying the folder again.
  EXPECT_EQ(manager->SetFontPath(missing.c_str()), NO_ERROR);
  EXPECT_EQ(manager->SetFontPath(nullptr), generalErrInvalidParameter);
  // A new folder adds its new faces; the fonts found before keep their indexes.
  EXPECT_EQ(manager->SetFontPath(folder.c_str()), NO_ERROR);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arial", "Times New Roman", "Courier New"}));
  // The new scan chose the defaults again, and Courier New came in behind the two known faces at
  // index 2.
  EXPECT_EQ(manager->GetFixedPitchDefault(), 2);
}

TEST_F(ManagerTest, TheFallbackFolderIsScannedFirstAndKeepsPrecedence) {
  // The fallback's "Arial" is drawn from the serif outlines, so that its faces can be told apart.
  std::string fallbackFonts = officina::fonttest::MakeFontFolder({{"x.ttf", "Arial", "serif", ""}});
  ASSERT_FALSE(fallbackFonts.empty());
  // Replaces the path from SetUp and has to come before Start creates the manager. TearDown
  // removes the variable again.
  setenv("OFFICINA_FALLBACK_FONT_DIR", fallbackFonts.c_str(), 1);
  EXPECT_STREQ(BrmFallbackFontFolder(), fallbackFonts.c_str());
  Start({{"1.ttf", "Arial"}, {"2.ttf", "Courier New"}});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arial", "Courier New"}));
  DFontManagerZIzuz::FontFile file{};
  ASSERT_EQ(manager->GetFontFile(0, &file), NO_ERROR);
  // Both files carry the name Arial, so only the path shows which one was kept; the one in 1.ttf
  // was dropped as a duplicate.
  EXPECT_EQ(std::string(file.path), fallbackFonts + "/x.ttf");
}

// Without fonts an unnamed request fails at once, but a named one returns NO_ERROR with index 0,
// which belongs to no font. Such a caller gets the error only when loading. This call also shows
// that exact may be null.
TEST_F(ManagerTest, AnEmptyFolderLeavesNothingToLoad) {
  Start({});
  unsigned count = 99;
  ASSERT_EQ(manager->GetFamilyCount(&count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  Answer unnamed = Map(nullptr);
  EXPECT_EQ(unnamed.result, generalErrIndexOutOfRange);
  EXPECT_FALSE(unnamed.exact);
  unsigned index = kUntouched;
  EXPECT_EQ(manager->MapFont("Arial", IBrmFontManager::kFontKindNone, &index, nullptr), NO_ERROR);
  EXPECT_EQ(index, 0u);
  IBrmFont* font = nullptr;
  EXPECT_EQ(manager->LoadFontFamily(0u, &font), generalErrMemoryError);
  DFontZIzuz* instance = nullptr;
  EXPECT_EQ(manager->GetFontInstance(0, &instance), generalErrInvalidParameter);
}

// A second Init neither adds nor loses fonts. The extra reference is taken and given back, and the
// manager still answers because the first one is held until TearDown.
TEST_F(ManagerTest, InitRunsOnceAndReferencesEndTheManager) {
  Start({{"1.ttf", "Arial"}});
  EXPECT_EQ(manager->Init(), NO_ERROR);
  EXPECT_EQ(Names().size(), 1u);
  EXPECT_EQ(manager->AddRefFontManager(), NO_ERROR);
  EXPECT_EQ(manager->ReleaseFontManager(), NO_ERROR);
  EXPECT_EQ(Names().size(), 1u);
}

// Needs no fonts. Both variables are cleared first, as the environment of the test run may have
// set them. The answers change between calls, so the folder functions follow the variable's
// current value.
TEST(FontFolders, DefaultsAndOverrides) {
  unsetenv("OFFICINA_FONT_DIR");
  unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  EXPECT_STREQ(BrmFontFolder(), "/usr/share/fonts/ofc");
  EXPECT_STREQ(BrmFallbackFontFolder(), "/usr/share/Officina/fonts");
  setenv("OFFICINA_FONT_DIR", "/tmp/elsewhere", 1);
  EXPECT_STREQ(BrmFontFolder(), "/tmp/elsewhere");
  setenv("OFFICINA_FONT_DIR", "relative/fonts", 1);  // only absolute folders are taken
  EXPECT_STREQ(BrmFontFolder(), "/usr/share/fonts/ofc");
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  unsetenv("OFFICINA_FONT_DIR");
}

}  // namespace
