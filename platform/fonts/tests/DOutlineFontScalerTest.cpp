/*
 * Exercises DOutlineFontScaler against real fonts and compares its results with those of a Python
 * script that runs FreeType separately. A test loads a file, selects the font by the name that
 * loading returned, sets a scale, asks for gray maps and gives each one back with FreeGlyph. The
 * fixture holds one opened scaler per test, while Samples and Ink reduce a map to a string or a
 * number that can be compared. Other tests cover refused input, the counting of users per face,
 * and what still works after Close.
 */
#include "platform/fonts/DOutlineFontScaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "platform/fonts/DBrmGrayMap.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::fonttest::FixturesAvailable;
using officina::fonttest::FontTestsDir;
using officina::fonttest::SourceFont;

// Scales are passed in 16.16 fixed point, so 12 points is 12 * 0x10000 = 0xC0000.
constexpr int32_t kOnePoint = 0x10000;

// A scaler that is opened for the test and released at its end.
class ScalerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FixturesAvailable()) GTEST_SKIP() << "python3 fontTools/freetype or the fonts are missing";
    scaler = new DOutlineFontScaler();
    ASSERT_EQ(scaler->Open(250000), NO_ERROR);
    ASSERT_EQ(scaler->GetErrorStatus(), NO_ERROR);
  }
  // GoogleTest calls this even when SetUp skipped the test, and then scaler is still null. If Open
  // failed, the scaler exists and is closed and released here.
  void TearDown() override {
    if (scaler != nullptr) {
      scaler->Close();
      scaler->Release();
    }
  }

  // Loads a face and returns the name the scaler gave it, which SelectFont and DeleteFont then
  // take. The buffer is filled with 'x' first, so strnlen finds an end only if LoadFont wrote the
  // terminator itself.
  std::string Load(const std::string& path, uint32_t face = 0) {
    char name[64];
    memset(name, 'x', sizeof name);
    EXPECT_EQ(scaler->LoadFont(path.c_str(), face, sizeof name, name), NO_ERROR);
    EXPECT_LT(strnlen(name, sizeof name), sizeof name);
    return name;
  }

  DOutlineFontScaler* scaler = nullptr;
};

// What the script reports for one character. The advance is in 1/64 pixel, and samples holds one
// hex digit per pixel, row by row from the top, the same form that Samples produces.
struct OracleGlyph {
  int code = 0, left = 0, top = 0, width = 0, rows = 0;
  long advance = 0;
  std::string samples;
};

struct Oracle {
  std::vector<OracleGlyph> glyphs;
  unsigned upem = 0, ascent = 0, descent = 0, lineGap = 0, platform = 0, encoding = 0, faces = 0;
};

// Passes the font, the size and the character codes as arguments and parses the printed lines. A
// line starting with "metrics" fills the font-wide fields, and any other line becomes one glyph.
// With no codes, as in the metrics test, only the font-wide fields matter.
Oracle RunOracle(const std::string& font, int points, const std::vector<int>& codes) {
  std::vector<std::string> args{font, std::to_string(points)};
  for (int code : codes) args.push_back(std::to_string(code));
  std::string output;
  Oracle oracle;
  EXPECT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/testsupport/freetype_oracle.py", args, &output), 0);
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    if (line.rfind("metrics", 0) == 0) {
      std::string word;
      fields >> word >> oracle.upem >> oracle.ascent >> oracle.descent >> oracle.lineGap >>
          oracle.platform >> oracle.encoding >> oracle.faces;
      continue;
    }
    OracleGlyph glyph;
    fields >> glyph.code >> glyph.left >> glyph.top >> glyph.width >> glyph.rows >> glyph.advance >>
        glyph.samples;
    // The stream operator skips blanks and cannot read an empty field, so the script prints "-"
    // for a glyph without pixels. Clearing it makes the space character compare equal to the empty
    // string Samples gives for an empty map.
    if (glyph.samples == "-") glyph.samples.clear();
    oracle.glyphs.push_back(glyph);
  }
  return oracle;
}

// Each sample indexes kHex, so it must lie in 0 to 15, the range of one nibble.
std::string Samples(const DBrmGrayMap& map) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) text += kHex[map.SampleAt(x, y)];
  }
  return text;
}

// Sums the coverage of all pixels, so a heavier glyph gives a larger number even where its box
// stays the same size.
int Ink(const DBrmGrayMap& map) {
  int ink = 0;
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) ink += map.SampleAt(x, y);
  }
  return ink;
}

TEST_F(ScalerTest, GrayMapsAndAdvancesAgreeWithFreeTypesOwnRendering) {
  const std::vector<int> codes{'A', 'g', 'W', '@', 0xE9, '1', ' '};
  for (const char* key : {"sans", "serif", "dejavu"}) {
    std::string path = SourceFont(key);
    std::string name = Load(path);
    ASSERT_EQ(scaler->SelectFont(name.c_str()), NO_ERROR);
    // Platform 3 with encoding 1 is the Unicode character map of TrueType fonts, so 0xE9 selects
    // the accented e.
    ASSERT_EQ(scaler->SetCharMap(3, 1), NO_ERROR);
    for (int points : {9, 12, 27}) {
      SCOPED_TRACE(std::string(key) + " at " + std::to_string(points));
      // The four values form a 2x2 matrix. Equal first and last values with zeros between them
      // scale evenly, without slant.
      ASSERT_EQ(scaler->SetScale(points * kOnePoint, 0, 0, points * kOnePoint), NO_ERROR);
      Oracle oracle = RunOracle(path, points, codes);
      // Without this check a script that printed too little would leave the loop below with fewer
      // glyphs, or none, to compare.
      ASSERT_EQ(oracle.glyphs.size(), codes.size());
      for (const OracleGlyph& expected : oracle.glyphs) {
        SCOPED_TRACE(expected.code);
        DBrmGrayMap* map = scaler->GetGrayMap(static_cast<unsigned short>(expected.code));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->left, expected.left);
        EXPECT_EQ(map->top, expected.top);
        EXPECT_EQ(map->width, expected.width);
        EXPECT_EQ(map->height, expected.rows);
        // Two pixels share a byte and an odd last pixel takes a byte of its own: width 7 gives 4
        // bytes, and so does width 8.
        EXPECT_EQ(map->bytesPerRow, (expected.width + 1) / 2);
        EXPECT_EQ(map->size, static_cast<int32_t>(kBrmGrayMapHeaderSize) + map->bytesPerRow * map->height);
        // Going from 1/64 to 1/65536 pixel multiplies by 1024. An advance of 480, which is 7.5
        // pixels, becomes 491520, or 0x78000.
        EXPECT_EQ(map->advanceXFixed, expected.advance * 1024);
        // The whole-pixel advance is rounded, not cut off: 480 gives (480 + 32) / 64 = 8.
        EXPECT_EQ(map->advanceX, (expected.advance + 32) / 64);
        EXPECT_EQ(map->advanceY, 0);
        EXPECT_EQ(map->embedded, 0);
        EXPECT_EQ(Samples(*map), expected.samples);
        EXPECT_EQ(scaler->FreeGlyph(map), NO_ERROR);
      }
    }
    EXPECT_EQ(scaler->DeleteFont(name.c_str()), NO_ERROR);
  }
}

// Checks SampleAt against the raw bytes. In a row starting with 0x5F, column 0 is 5 and column 1
// is 15; column 5 is the low nibble of byte 2.
TEST_F(ScalerTest, OddWidthsPackTheEvenColumnIntoTheHighNibble) {
  std::string name = Load(SourceFont("sans"));
  ASSERT_EQ(scaler->SelectFont(name.c_str()), NO_ERROR);
  ASSERT_EQ(scaler->SetScale(40 * kOnePoint, 0, 0, 40 * kOnePoint), NO_ERROR);
  DBrmGrayMap* map = scaler->GetGrayMap('l');  // a narrow stem: usually an odd width
  ASSERT_NE(map, nullptr);
  ASSERT_GT(map->width, 0);
  for (int y = 0; y < map->height; ++y) {
    const uint8_t* row = map->Pixels() + y * map->bytesPerRow;
    for (int x = 0; x < map->width; ++x) {
      uint8_t expected = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
      ASSERT_EQ(map->SampleAt(x, y), expected);
    }
    // With width 5 a row has 3 bytes, and the low nibble of the last one belongs to no pixel.
    if (map->width % 2 == 1) EXPECT_EQ(row[map->bytesPerRow - 1] & 15, 0);  // padding stays clear
  }
  scaler->FreeGlyph(map);
}

// No scale is set before GetFontMetrics, so the metrics must be available from a selected font
// alone. The 10 points handed to the script are only there because it expects a size.
TEST_F(ScalerTest, MetricsAgreeWithTheFontTables) {
  for (const char* key : {"sans", "mono", "dejavu"}) {
    SCOPED_TRACE(key);
    std::string path = SourceFont(key);
    std::string name = Load(path);
    ASSERT_EQ(scaler->SelectFont(name.c_str()), NO_ERROR);
    DOutlineFontMetrics metrics;
    ASSERT_EQ(scaler->GetFontMetrics(&metrics), NO_ERROR);
    Oracle oracle = RunOracle(path, 10, {});
    EXPECT_EQ(metrics.unitsPerEm, oracle.upem);
    EXPECT_EQ(static_cast<unsigned>(metrics.ascent), oracle.ascent);
    EXPECT_EQ(static_cast<unsigned>(metrics.descent), oracle.descent);
    EXPECT_EQ(metrics.lineGap, oracle.lineGap);
    EXPECT_EQ(metrics.cmapPlatform, oracle.platform);
    EXPECT_EQ(metrics.cmapEncoding, oracle.encoding);
    EXPECT_EQ(metrics.numFonts, oracle.faces);
    EXPECT_STREQ(metrics.fullName, name.c_str());
  }
}

// A face is known by its file, not only by its name. Loading a.ttf twice yields one name with two
// users, while b.ttf carries the same full name and gets the suffix "#2" to stay selectable.
TEST_F(ScalerTest, LoadingTheSameFaceAgainReusesItAndNamesStayDistinct) {
  std::string folder = officina::fonttest::MakeFontFolder({{"a.ttf", "Twin", "sans", ""},
                                                           {"b.ttf", "Twin", "serif", ""}});
  ASSERT_FALSE(folder.empty());
  std::string first = Load(folder + "/a.ttf");
  std::string again = Load(folder + "/a.ttf");
  std::string other = Load(folder + "/b.ttf");
  EXPECT_EQ(first, "Twin");
  EXPECT_EQ(again, first);
  EXPECT_EQ(other, "Twin#2");
  // Two users of the first face: it stays after one unloads it.
  ASSERT_EQ(scaler->DeleteFont(first.c_str()), NO_ERROR);
  EXPECT_EQ(scaler->SelectFont(first.c_str()), NO_ERROR);
  // This drops the last user, so the face goes away and, being the selected one, leaves the scaler
  // without a current font.
  ASSERT_EQ(scaler->DeleteFont(first.c_str()), NO_ERROR);
  EXPECT_FALSE(scaler->HasCurrentFont());
  EXPECT_EQ(scaler->SelectFont(first.c_str()), generalErrItemNotFound);
  EXPECT_EQ(scaler->GetErrorStatus(), generalErrItemNotFound);
  EXPECT_EQ(scaler->DeleteFont(first.c_str()), generalErrItemNotFound);
}

TEST_F(ScalerTest, UnusableFilesAreRefused) {
  std::string folder = officina::test::MakeTempDir();
  ASSERT_FALSE(folder.empty());
  // A bitmap-only font: FreeType reads it, but it cannot be scaled.
  const std::string bdf =
      "STARTFONT 2.1\nFONT -misc-fixture-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
      "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
      "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\n"
      "BITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n";
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/bitmap.bdf",
                                             std::vector<uint8_t>(bdf.begin(), bdf.end())));
  const std::string text = "not a font at all";
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/text.ttf",
                                             std::vector<uint8_t>(text.begin(), text.end())));
  char name[64];
  EXPECT_EQ(scaler->LoadFont((folder + "/bitmap.bdf").c_str(), 0, 64, name), fontErrFontLoadFailed);
  EXPECT_EQ(scaler->LoadFont((folder + "/text.ttf").c_str(), 0, 64, name), fontErrFontLoadFailed);
  EXPECT_EQ(scaler->LoadFont((folder + "/missing.ttf").c_str(), 0, 64, name), fontErrFontLoadFailed);
  // The file holds a single face, so index 1 does not exist. That is a load failure, whereas an
  // index beyond 16 bits is refused as a bad parameter.
  EXPECT_EQ(scaler->LoadFont(SourceFont("sans").c_str(), 1, 64, name), fontErrFontLoadFailed);
  EXPECT_EQ(scaler->LoadFont(SourceFont("sans").c_str(), 0x10000, 64, name), generalErrInvalidParameter);
  EXPECT_EQ(scaler->LoadFont(nullptr, 0, 64, name), generalErrInvalidParameter);
  EXPECT_EQ(scaler->LoadFont(SourceFont("sans").c_str(), 0, 64, nullptr), generalErrInvalidParameter);
  // At 301 characters the path is refused as a parameter, unlike the short missing path above,
  // which fails as a load.
  std::string longPath = "/" + std::string(300, 'a');
  EXPECT_EQ(scaler->LoadFont(longPath.c_str(), 0, 64, name), generalErrInvalidParameter);
  // A name buffer too small for the name is refused, and the face is not left loaded.
  EXPECT_EQ(scaler->LoadFont(SourceFont("sans").c_str(), 0, 4, name), generalErrBufferTooSmall);
  // "Liberation Sans" needs 16 bytes with its terminator, so the 4-byte buffer failed. Finding no
  // such font afterwards shows that the failed load was undone.
  EXPECT_EQ(scaler->SelectFont("Liberation Sans"), generalErrItemNotFound);
}

TEST_F(ScalerTest, AFaceWithoutUnitsPerEmIsRefused) {
  std::string folder =
      officina::fonttest::MakeFontFolder({{"zero.ttf", "Zero Em", "sans", "unitsPerEm=0"}});
  ASSERT_FALSE(folder.empty());
  char name[64];
  EXPECT_EQ(scaler->LoadFont((folder + "/zero.ttf").c_str(), 0, 64, name), fontErrFontLoadFailed);
}

// Walks through the required order: a font must be selected, then a scale set, before anything
// renders. GetGrayMap returns only a pointer, so its reason for failing is read from
// GetErrorStatus.
TEST_F(ScalerTest, NothingRendersWithoutACurrentFontOrScale) {
  EXPECT_EQ(scaler->GetGrayMap('A'), nullptr);
  EXPECT_EQ(scaler->GetErrorStatus(), fontErrNoActiveFont);
  DOutlineFontMetrics metrics;
  EXPECT_EQ(scaler->GetFontMetrics(&metrics), fontErrNoActiveFont);
  EXPECT_EQ(scaler->SetCharMap(3, 1), fontErrNoActiveFont);
  std::string name = Load(SourceFont("sans"));
  ASSERT_EQ(scaler->SelectFont(name.c_str()), NO_ERROR);
  EXPECT_EQ(scaler->GetGrayMap('A'), nullptr);
  // A zero horizontal scale would flatten the glyph to nothing, and the next line tries a negative
  // vertical one. Both are refused as parameters.
  EXPECT_EQ(scaler->SetScale(0, 0, 0, kOnePoint), generalErrInvalidParameter);
  EXPECT_EQ(scaler->SetScale(kOnePoint, 0, 0, -kOnePoint), generalErrInvalidParameter);
  EXPECT_EQ(scaler->GetFontMetrics(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(scaler->SetCharMap(3, 77), fontErrFontMapFailed);
}

// Renders the same letter three ways and compares the maps afterwards. The earlier maps must
// therefore stay valid while emboldening and scale change, until FreeGlyph gets them.
TEST_F(ScalerTest, EmboldeningWidensAndSlantLeansTheGlyph) {
  std::string name = Load(SourceFont("sans"));
  ASSERT_EQ(scaler->SelectFont(name.c_str()), NO_ERROR);
  ASSERT_EQ(scaler->SetScale(20 * kOnePoint, 0, 0, 20 * kOnePoint), NO_ERROR);
  DBrmGrayMap* plain = scaler->GetGrayMap('I');
  ASSERT_EQ(scaler->SetEmboldening(0x10A3), NO_ERROR);
  DBrmGrayMap* bold = scaler->GetGrayMap('I');
  // Emboldening stays in force until it is changed, so it is reset to keep the slanted glyph
  // comparable with the plain one.
  ASSERT_EQ(scaler->SetEmboldening(0), NO_ERROR);
  ASSERT_EQ(scaler->SetScale(20 * kOnePoint, 5 * kOnePoint, 0, 20 * kOnePoint), NO_ERROR);
  DBrmGrayMap* slanted = scaler->GetGrayMap('I');
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(slanted, nullptr);
  EXPECT_GT(Ink(*bold), Ink(*plain));
  EXPECT_GT(bold->advanceXFixed, plain->advanceXFixed);
  // The stem of an upright I is a vertical bar; slanted by a quarter it is wider by a quarter of
  // its height.
  EXPECT_GE(slanted->width, plain->width + plain->height / 4 - 1);
  // The slant moves points sideways only, so the height must not change.
  EXPECT_EQ(slanted->height, plain->height);
  for (DBrmGrayMap* map : {plain, bold, slanted}) scaler->FreeGlyph(map);
}

TEST_F(ScalerTest, ASecondUserKeepsTheScalerAliveAfterItsOwnerCloses) {
  std::string name = Load(SourceFont("sans"));
  // This second reference outlives the Release below and is the one TearDown drops. TearDown also
  // calls Close again, so closing twice has to be tolerated.
  scaler->AddRef();
  ASSERT_EQ(scaler->Close(), NO_ERROR);
  scaler->Release();
  // The scaler is closed but still there for the remaining user.
  EXPECT_FALSE(scaler->HasCurrentFont());
  // Close has already removed the loaded fonts, so the name is no longer known.
  EXPECT_EQ(scaler->DeleteFont(name.c_str()), generalErrItemNotFound);
  char again[64];
  EXPECT_EQ(scaler->LoadFont(SourceFont("sans").c_str(), 0, 64, again), fontErrInitError);
}

}  // namespace
