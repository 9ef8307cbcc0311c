/*
 * Tests single fonts: the gray maps they draw, their metrics and how they keep size, width and
 * styles. The fixture scans a folder of five faces, Load takes a font from the manager, and Render
 * turns a gray map into text that can be compared. Other tests create a DFontZIzuz directly, since
 * sizes and error codes need no face. Fonts are counted by references, so each one that is loaded
 * or created has to be released.
 */
#include "platform/fonts/DFontZIzuz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "platform/fonts/DBrmGrayMap.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "platform/fonts/DOutlineFontScaler.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::fonttest::FixtureLibrary;
using officina::fonttest::MakeLibraryFolder;

// Fonts from a device manager over a fixture folder.
class FontTest : public ::testing::Test {
 protected:
  // The fallback path is named but not created, so only the five files count. Their names give
  // Arial index 0, Times New Roman 1, Albany MT 2, Cumberland MT 3 and Thorndale MT 4.
  void SetUp() override {
    if (FixtureLibrary().empty()) GTEST_SKIP() << "fixture fonts cannot be made";
    std::string fallback = officina::test::MakeTempDir() + "/none";
    setenv("OFFICINA_FALLBACK_FONT_DIR", fallback.c_str(), 1);
    folder = MakeLibraryFolder({{"1.ttf", "Arial"}, {"2.ttf", "Times New Roman"}, {"3.ttf", "Albany MT"},
                                {"4.ttf", "Cumberland MT"}, {"5.ttf", "Thorndale MT"}});
    ASSERT_FALSE(folder.empty());
    manager = new DFontManagerOrla();
    ASSERT_EQ(manager->Init(), NO_ERROR);
    ASSERT_EQ(manager->SetFontPath(folder.c_str()), NO_ERROR);
  }
  void TearDown() override {
    if (manager != nullptr) manager->ReleaseFontManager();
    unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  }

  // The font comes with a reference that the test has to release; it is null if loading failed.
  IBrmFont* Load(unsigned index) {
    IBrmFont* font = nullptr;
    EXPECT_EQ(manager->LoadFontFamily(index, &font), NO_ERROR);
    return font;
  }

  // The samples of a character as hex digits, with its advance, or "" when it fails.
  static std::string Render(IBrmFont* font, unsigned short character) {
    void* map = nullptr;
    if (font->GetGrayMap(character, &map) != NO_ERROR) return std::string();
    const DBrmGrayMap* gray = static_cast<const DBrmGrayMap*>(map);
    std::ostringstream text;
    // Dividing by 1024 brings the fixed advance to the unit in which the FreeType script prints
    // it. These numbers are written before the stream is switched to hex and stay decimal.
    text << gray->left << ' ' << gray->top << ' ' << gray->width << ' ' << gray->height << ' '
         << gray->advanceXFixed / 1024 << ' ';
    for (int y = 0; y < gray->height; ++y) {
      for (int x = 0; x < gray->width; ++x) text << std::hex << static_cast<int>(gray->SampleAt(x, y));
    }
    // The map belongs to the caller and goes back through the font that made it, which also nulls
    // the pointer. The text already holds a copy of the samples.
    EXPECT_EQ(font->FreeGrayMap(&map), NO_ERROR);
    EXPECT_EQ(map, nullptr);
    return text.str();
  }

  std::string folder;
  DFontManagerOrla* manager = nullptr;
};

// Compares the font's output with that of a Python script that draws the same file at the same
// size. The script prints one line per character in the order of the arguments, so both loops run
// over the same list of codes.
TEST_F(FontTest, GrayMapsOfALoadedFamilyAgreeWithFreeTypeOnTheSameFile) {
  IBrmFont* font = Load(1);  // Times New Roman
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->SetSize(14), NO_ERROR);
  std::string output;
  const std::vector<int> codes{'Q', 'y', 0xC5, '%'};
  std::vector<std::string> args{folder + "/2.ttf", "14"};
  for (int code : codes) args.push_back(std::to_string(code));
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/testsupport/freetype_oracle.py", args, &output), 0);
  std::istringstream lines(output);
  for (int code : codes) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream fields(line);
    int oracleCode = 0;
    std::string left, top, width, rows, samples;
    long advance = 0;
    fields >> oracleCode >> left >> top >> width >> rows >> advance >> samples;
    // Keeps the lines and the codes in step; after a missing or extra line the later comparisons
    // would be meaningless.
    ASSERT_EQ(oracleCode, code);
    std::ostringstream expected;
    // Rebuilds the format of Render. The script writes "-" where a character has no samples, while
    // Render leaves that part empty.
    expected << left << ' ' << top << ' ' << width << ' ' << rows << ' ' << advance << ' '
             << (samples == "-" ? "" : samples);
    EXPECT_EQ(Render(font, static_cast<unsigned short>(code)), expected.str()) << code;
  }
  font->ReleaseFont();
}

// Three fonts of one manager draw in turn, two of them from the same file. Size and boldness set
// on one must not show up in the maps of another, whatever the order of the calls.
TEST_F(FontTest, EachFontDrawsWithItsOwnSettingsWhenFontsTakeTurns) {
  IBrmFont* sans = Load(0);
  IBrmFont* serif = Load(1);
  DFontZIzuz* instance = nullptr;
  // Gives a font object of its own for index 0, not the one Load returned, so size 30 and bold
  // here leave sans at 20 and upright.
  ASSERT_EQ(manager->GetFontInstance(0, &instance), NO_ERROR);
  ASSERT_NE(sans, nullptr);
  ASSERT_NE(serif, nullptr);
  sans->SetSize(20);
  serif->SetSize(20);
  instance->SetSize(30);
  instance->SetBold(true);
  std::string sansA = Render(sans, 'a');
  std::string serifA = Render(serif, 'a');
  std::string boldA = Render(instance, 'a');
  EXPECT_NE(sansA, serifA);
  EXPECT_NE(sansA, boldA);
  // The same calls again in another order give the same maps.
  EXPECT_EQ(Render(instance, 'a'), boldA);
  EXPECT_EQ(Render(serif, 'a'), serifA);
  EXPECT_EQ(Render(sans, 'a'), sansA);
  EXPECT_EQ(Render(instance, 'a'), boldA);
  unsigned short ascent = 0;
  ASSERT_EQ(sans->GetAscent(&ascent), NO_ERROR);
  EXPECT_EQ(ascent, 19);  // 20 x 1854 / 2048, rounded up
  // Asking sans for its ascent came in between, and must not change what serif draws next.
  EXPECT_EQ(Render(serif, 'a'), serifA);
  instance->ReleaseFont();
  sans->ReleaseFont();
  serif->ReleaseFont();
}

// Kept maps answer for exactly the settings they were drawn with: each setting's map, first drawn
// by a font of its own, is given again by one font whose settings change between the calls.
TEST_F(FontTest, KeptGlyphsFollowTheFontsSettings) {
  struct Setting {
    int twips;
    bool bold, italic;
    float width;
  };
  // The first row is the base, 200 twips or 10 points; each other row changes one setting. Half
  // width gives 5 points across, which is above the lower limit of 4.
  const Setting settings[] = {{200, false, false, 1.0f}, {200, true, false, 1.0f}, {200, false, true, 1.0f},
                              {300, false, false, 1.0f}, {400, false, false, 1.0f}, {200, false, false, 0.5f}};
  // Sets everything each time because the font keeps what the former row left. The size goes
  // before the width, as a narrow width is not taken below four points.
  const auto apply = [](IBrmFont* font, const Setting& s) {
    font->SetSizeInTwips(s.twips);
    font->SetBold(s.bold);
    font->SetItalics(s.italic);
    font->SetHorizontalScaleFactor(s.width);
  };
  std::vector<std::string> fresh;
  for (const Setting& s : settings) {
    DFontZIzuz* own = nullptr;
    ASSERT_EQ(manager->GetFontInstance(0, &own), NO_ERROR);
    apply(own, s);
    fresh.push_back(Render(own, 'g'));
    own->ReleaseFont();
  }
  // If two settings drew the same map, a mix-up between them in the loop below would go unnoticed.
  for (size_t k = 1; k < fresh.size(); ++k) EXPECT_NE(fresh[0], fresh[k]) << "setting " << k;
  IBrmFont* font = Load(0);
  ASSERT_NE(font, nullptr);
  // The later passes ask again for settings that were already drawn, so a kept map may answer, and
  // it must be the one for the current settings.
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t k = 0; k < fresh.size(); ++k) {
      apply(font, settings[k]);
      EXPECT_EQ(Render(font, 'g'), fresh[k]) << "pass " << pass << ", setting " << k;
    }
  }
  font->ReleaseFont();
}

TEST_F(FontTest, MetricsAreScaledFontUnitsRoundedUp) {
  IBrmFont* font = Load(0);  // Arial: 2048 units, ascent 1854, descent 434, line gap 307
  ASSERT_NE(font, nullptr);
  struct Case {
    short points;
    unsigned short ascent, descent, advance;
  };
  // For 12 points: 12 x 1854 / 2048 is 10.86, giving 11; 12 x 434 / 2048 is 2.54, giving 3. The
  // advance sums the units first, 2595 with the line gap, and rounds once: at 10 points that is
  // 12.67, giving 13, where adding the separately rounded parts would give 15.
  const Case cases[] = {{12, 11, 3, 16}, {10, 10, 3, 13}, {2, 2, 1, 3}, {100, 91, 22, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    ASSERT_EQ(font->SetSize(c.points), NO_ERROR);
    unsigned short ascent = 0, descent = 0, advance = 0;
    ASSERT_EQ(font->GetAscent(&ascent), NO_ERROR);
    ASSERT_EQ(font->GetDescent(&descent), NO_ERROR);
    ASSERT_EQ(font->GetAdvanceVert(&advance), NO_ERROR);
    EXPECT_EQ(ascent, c.ascent);
    EXPECT_EQ(descent, c.descent);
    EXPECT_EQ(advance, c.advance);
    EXPECT_GT(advance, c.points);
  }
  EXPECT_EQ(font->GetAscent(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(font->GetAdvanceVert(nullptr), generalErrInvalidParameter);
  font->ReleaseFont();
}

TEST_F(FontTest, TooTallFacesGetCorrectedMetrics) {
  // Albany MT and Thorndale MT report the too-tall ascents; Cumberland MT is corrected the same way.
  struct Case {
    unsigned index;
    unsigned short ascent, descent;
  };
  // 20 points: Albany 1854/434 of 2048; Cumberland 1776/512; Thorndale 1825/443.
  const Case cases[] = {{2, 19, 5}, {3, 18, 5}, {4, 18, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    IBrmFont* font = Load(c.index);
    ASSERT_NE(font, nullptr);
    // At 20 points Albany's ascent is 18.1, giving 19, and its descent 4.2, giving 5. Cumberland's
    // descent is exactly 5 and stays 5, so rounding up does not add to whole values.
    font->SetSize(20);
    unsigned short ascent = 0, descent = 0;
    ASSERT_EQ(font->GetAscent(&ascent), NO_ERROR);
    ASSERT_EQ(font->GetDescent(&descent), NO_ERROR);
    EXPECT_EQ(ascent, c.ascent);
    EXPECT_EQ(descent, c.descent);
    font->ReleaseFont();
  }
}

// A correction needs both a matching name and the exact ascent reported for that family. "Albany
// MT Bold" matches by its beginning, "Albany" alone does not, and Albany MT with 2000 keeps its
// values.
TEST(DFontZIzuzMetrics, AdjustFontMetricsTable) {
  struct Case {
    const char* name;
    int16_t ascent;
    int16_t expectAscent, expectDescent;
    uint16_t expectGap;
  };
  const Case cases[] = {
      {"Albany MT", 2144, 1854, 434, 307},        {"Albany MT Bold", 2144, 1854, 434, 307},
      {"Thorndale MT", 2101, 1825, 443, 307},     {"Cumberland MT", 2062, 1776, 512, 307},
      {"Albany MT", 2000, 2000, 1, 2},            {"Albany", 2144, 2144, 1, 2},
      {"Arial", 2144, 2144, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DOutlineFontMetrics metrics{};
    metrics.ascent = c.ascent;
    // Descent 1 and gap 2 are marker values: where they come back, the metrics were not touched.
    metrics.descent = 1;
    metrics.lineGap = 2;
    DFontZIzuz::AdjustFontMetrics(c.name, &metrics);
    EXPECT_EQ(metrics.ascent, c.expectAscent);
    EXPECT_EQ(metrics.descent, c.expectDescent);
    EXPECT_EQ(metrics.lineGap, c.expectGap);
  }
}

TEST(DFontZIzuzSizes, SizesInPointsAndTwips) {
  // Created without Init, because the size settings work without a face.
  DFontZIzuz* font = new DFontZIzuz();
  short points = 0;
  int twips = 0;
  ASSERT_EQ(font->SetSizeInTwips(30), NO_ERROR);  // 1.5 points, raised to 2.0
  ASSERT_EQ(font->GetSize(&points), NO_ERROR);
  ASSERT_EQ(font->GetSizeInTwips(&twips), NO_ERROR);
  EXPECT_EQ(points, 2);
  EXPECT_EQ(twips, 40);
  struct Case {
    int twipsIn;
    short pointsOut;
    int twipsOut;
  };
  // Twenty twips make a point, and points are rounded: 250 is 12.5 and reads as 13, 249 is 12.45
  // and reads as 12. In twips 249 comes back as 248, since 12.45 has no exact binary fraction and
  // is cut down. Sizes under 2 points are raised to 2, and the largest input is capped so that the
  // points still fit a short.
  const Case cases[] = {{240, 12, 240}, {250, 13, 250}, {249, 12, 248}, {230, 12, 230},
                        {-100, 2, 40},  {0, 2, 40},     {0x7FFFFFFF, 32767, 655359}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.twipsIn);
    ASSERT_EQ(font->SetSizeInTwips(c.twipsIn), NO_ERROR);
    ASSERT_EQ(font->GetSize(&points), NO_ERROR);
    ASSERT_EQ(font->GetSizeInTwips(&twips), NO_ERROR);
    EXPECT_EQ(points, c.pointsOut);
    EXPECT_EQ(twips, c.twipsOut);
  }
  ASSERT_EQ(font->SetSize(-5), NO_ERROR);
  ASSERT_EQ(font->GetSize(&points), NO_ERROR);
  EXPECT_EQ(points, 2);
  EXPECT_EQ(font->GetSize(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(font->GetSizeInTwips(nullptr), generalErrInvalidParameter);
  font->ReleaseFont();
}

TEST(DFontZIzuzSizes, NarrowWidthNeedsFourPoints) {
  DFontZIzuz* font = new DFontZIzuz();
  float factor = 0;
  // At 3 points a narrow width is ignored, and the factor stays 1.
  font->SetSize(3);
  font->SetHorizontalScaleFactor(0.5f);
  ASSERT_EQ(font->GetHorizontalScaleFactor(&factor), NO_ERROR);
  EXPECT_EQ(factor, 1.0f);
  font->SetSize(6);
  font->SetHorizontalScaleFactor(0.5f);
  ASSERT_EQ(font->GetHorizontalScaleFactor(&factor), NO_ERROR);
  EXPECT_EQ(factor, 0.5f);
  // The limit of 4 points applies to the resulting width, 6 x 0.5, and leaves the factor itself at
  // 0.5.
  EXPECT_EQ(font->GetHorizontalSizeFixed(), 0x40000);  // 3.0 points, raised to 4.0
  // Shrinking below 4 points undoes the narrow width.
  font->SetSize(3);
  ASSERT_EQ(font->GetHorizontalScaleFactor(&factor), NO_ERROR);
  EXPECT_EQ(factor, 1.0f);
  font->SetSize(10);
  font->SetHorizontalScaleFactor(1.5f);
  EXPECT_EQ(font->GetHorizontalSizeFixed(), 15 * 0x10000);
  // A factor that is not a number gives the smallest width, and a huge one the largest value an
  // int can hold, so neither reaches the conversion to fixed point unchecked.
  font->SetHorizontalScaleFactor(std::nanf(""));
  EXPECT_EQ(font->GetHorizontalSizeFixed(), 0x40000);
  font->SetHorizontalScaleFactor(1e30f);
  EXPECT_EQ(font->GetHorizontalSizeFixed(), 0x7FFFFFFF);
  bool flag = true;
  font->SetBold(true);
  font->SetItalics(true);
  ASSERT_EQ(font->GetBold(&flag), NO_ERROR);
  EXPECT_TRUE(flag);
  ASSERT_EQ(font->GetItalics(&flag), NO_ERROR);
  EXPECT_TRUE(flag);
  ASSERT_EQ(font->GetIsScalable(&flag), NO_ERROR);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(font->RendersViaGrayMap());
  void* out = nullptr;
  // Drawing goes through gray maps, as RendersViaGrayMap reports; this other way of drawing
  // answers with an error code.
  EXPECT_EQ(font->RenderUnicodeChar('A', true, &out), generalErrNotImplemented);
  font->ReleaseFont();
}

TEST(DFontZIzuzLifecycle, AFontWithoutAFaceAnswersWithCodes) {
  DFontZIzuz* font = new DFontZIzuz();
  unsigned short value = 0;
  EXPECT_EQ(font->GetAscent(&value), fontErrNoActiveFont);
  void* map = nullptr;
  EXPECT_EQ(font->GetGrayMap('A', &map), fontErrNoActiveFont);
  // The same font without a face gives a different code here, so the null pointer is checked
  // before the face.
  EXPECT_EQ(font->GetGrayMap('A', nullptr), generalErrInvalidParameter);
  EXPECT_EQ(font->Init(nullptr, "/nowhere.ttf", 0), generalErrMemoryError);
  font->ReleaseFont();

  DOutlineFontScaler* scaler = new DOutlineFontScaler();
  ASSERT_EQ(scaler->Open(250000), NO_ERROR);
  font = new DFontZIzuz();
  // A failed Init leaves the object usable but without a face, so later calls answer as if Init
  // had not run. The font is released before the scaler it was given.
  EXPECT_EQ(font->Init(scaler, "/nowhere.ttf", 0), fontErrFontLoadFailed);
  EXPECT_EQ(font->GetDescent(&value), fontErrNoActiveFont);
  font->ReleaseFont();
  scaler->Release();
}

// The caller's reference keeps the font object alive after its manager is gone. It can no longer
// draw, even a character it drew before, and reports that with an error and a null map.
TEST_F(FontTest, AFontReleasedAfterItsManagerStaysSafe) {
  IBrmFont* font = Load(0);
  ASSERT_NE(font, nullptr);
  font->SetSize(12);
  EXPECT_FALSE(Render(font, 'x').empty());
  manager->ReleaseFontManager();
  manager = nullptr;
  void* map = nullptr;
  EXPECT_NE(font->GetGrayMap('x', &map), NO_ERROR);
  EXPECT_EQ(map, nullptr);
  font->ReleaseFont();
}

// The file is removed after the scan, so index 0 is still listed but cannot be opened.
// GetFontInstance returns the error and a font object as well, which the caller has to release
// even then; LoadFontFamily reports a different code for the same file.
TEST_F(FontTest, AFailedInstanceIsStillHandedOut) {
  DFontZIzuz* font = nullptr;
  ASSERT_EQ(remove((folder + "/1.ttf").c_str()), 0);
  EXPECT_EQ(manager->GetFontInstance(0, &font), fontErrFontLoadFailed);
  ASSERT_NE(font, nullptr);
  font->ReleaseFont();
  IBrmFont* family = nullptr;
  EXPECT_EQ(manager->LoadFontFamily(0u, &family), generalErrMemoryError);
}

}  // namespace
