/*
 * Checks the built-in font metrics: character widths per face, the choice of a face for a workbook
 * font, and the width of the digit zero that default column widths rest on. Widths are in units of
 * 2048 to the em, and digit widths are scaled from there to the font's height in twips. The
 * expected numbers are written out, so a changed table shows up as a changed number. The last test
 * runs the generating script and compares its output with the table in the source tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cellarium-engine/chart/FontMetrics.h"
#include "testsupport/TestSupport.h"
#include "cellarium-engine/model/XlsReader.h"

namespace {

// Widens byte by byte, which is right for ASCII text only, and adds the terminator that a font
// name needs.
std::vector<uint16_t> Wide(const std::string& s) {
  std::vector<uint16_t> w(s.begin(), s.end());
  w.push_back(0);
  return w;
}

// The length passed on leaves out the terminator that Wide adds.
uint32_t Width(uint32_t face, const std::string& s) {
  auto w = Wide(s);
  return fe_string_width(face, w.data(), uint32_t(s.size()));
}

// The characters are chosen to tell the faces apart: "0" separates 1024 from 1139, and "A", "W",
// "i" and "m" differ within those two groups.
TEST(FontMetrics, TellingRowsOfTheProportionalFaces) {
  struct Row {
    const char* text;
    uint32_t widths[6];  // faces 0, 1, 3, 4, 5, 7
  };
  const uint32_t faces[6] = {0, 1, 3, 4, 5, 7};
  for (const Row& row : {Row{" ", {512, 512, 512, 569, 569, 569}}, Row{"0", {1024, 1024, 1024, 1139, 1139, 1139}},
                         Row{"A", {1479, 1479, 1251, 1366, 1479, 1366}}, Row{"W", {1933, 2048, 1706, 1933, 1933, 1933}},
                         Row{"i", {569, 569, 569, 455, 569, 455}}, Row{"m", {1593, 1706, 1479, 1706, 1821, 1706}}}) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(row.widths[k], Width(faces[k], row.text)) << row.text << " face " << faces[k];
  }
}

TEST(FontMetrics, FixedFacesIdeographsAndOutsideCharacters) {
  // In a fixed face each of the five characters is 1229 wide. The three CJK characters below take
  // 1800 each in all of the faces 0 to 7, so they do not depend on the face.
  EXPECT_EQ(6145u, Width(9, "abcde"));
  const uint16_t cjk[] = {0x4E00, 0x4E01, 0x3001};
  for (uint32_t face = 0; face < 8; ++face) EXPECT_EQ(5400u, fe_string_width(face, cjk, 3));
  const uint16_t schwa = 0x0259, object = 0xFFFC, control = 0x0007, bar = 0x2015, dash = 0x2014;
  EXPECT_EQ(909u, fe_string_width(1, &schwa, 1));
  EXPECT_EQ(1139u, fe_string_width(6, &schwa, 1));
  // The object character is a full em wide and a control character has no width. The horizontal
  // bar U+2015 is as wide as the em dash U+2014.
  EXPECT_EQ(2048u, fe_string_width(2, &object, 1));
  EXPECT_EQ(0u, fe_string_width(4, &control, 1));
  EXPECT_EQ(fe_string_width(4, &dash, 1), fe_string_width(4, &bar, 1));
  fe_info info{};
  fe_font_info(20, &info);
  EXPECT_EQ(2048u, info.em);
  EXPECT_EQ(1854, info.ascent);
  EXPECT_EQ(-434, info.descent);
}

TEST(FontMetrics, MatchingWorkbookFonts) {
  struct Case {
    const char* name;
    uint16_t weight;
    uint16_t options;
    uint8_t family;
    uint32_t face;
  };
  // Names are compared with their case: "arial" is not found and its family 1 leads to face 0,
  // while "Arial" gives 4. An unknown name of family 0 or 2 also ends at 4. A weight of 450 still
  // counts as regular, and "ZapfDingbats" is known only without the space.
  for (const Case& c : {Case{"Times New Roman", 700, 2, 0, 2}, Case{"Courier New", 700, 0, 0, 9},
                        Case{"Unknown Face", 400, 0, 2, 4}, Case{"Unknown Face", 400, 0, 0, 4},
                        Case{"Arial", 450, 0, 0, 4}, Case{"Zapf Dingbats", 400, 0, 0, 4},
                        Case{"ZapfDingbats", 700, 0, 0, 12}, Case{"arial", 400, 0, 1, 0},
                        Case{"Univers 67 CondensedBold", 400, 2, 0, 5}, Case{"Courier", 400, 2, 0, 11}}) {
    auto name = Wide(c.name);
    biff_font font{name.data(), c.weight, c.options, c.family};
    // No case expects 99, so a match that leaves the face unset fails the test.
    uint32_t face = 99;
    fe_match(&font, &face, kFeDefaultFace);
    EXPECT_EQ(c.face, face) << c.name;
  }
}

TEST(FontMetrics, DefaultDigitWidthWithoutFontsIsFace4At200Twips) {
  xls_file wb{};
  wb.font_info.element_size = sizeof(xls_font_t);
  // The zero of face 4 is 1139 units wide, and 1139 * 200 / 2048 = 111.2, cut to 111.
  EXPECT_EQ(111u, xls_default_digit_width(&wb));
}

// Calibri, Cambria and Arial Narrow count their own digit zero (Carlito's, Caladea's and Liberation
// Sans Narrow's advances), by style; other names that of the matched face.
TEST(FontMetrics, DigitWidthOfTheOfficeDefaultFontsIsTheirOwn) {
  struct Case {
    const char* name;
    uint16_t weight;
    uint16_t options;
    uint32_t height;
    uint32_t twips;
  };
  // Arial at 220 twips gives 1139 * 220 / 2048 = 122.3, so 122. "calibri" in lower case is not
  // recognised as the Office font and gets the same 122 from its matched face, while "Calibri"
  // gives 111. Cambria differs by style, from 107 in italic to 119 in bold italic.
  for (const Case& c : {Case{"Calibri", 400, 0, 220, 111}, Case{"Calibri", 700, 2, 220, 111},
                        Case{"Calibri", 400, 0, 400, 202}, Case{"Cambria", 400, 0, 220, 113},
                        Case{"Cambria", 700, 0, 220, 117}, Case{"Cambria", 400, 2, 220, 107},
                        Case{"Cambria", 700, 2, 220, 119}, Case{"Arial", 400, 0, 220, 122},
                        Case{"calibri", 400, 0, 220, 122}, Case{"Arial Narrow", 400, 0, 200, 91},
                        Case{"Arial Narrow", 700, 2, 220, 100}}) {
    auto name = Wide(c.name);
    const biff_font font{name.data(), c.weight, c.options, 2};
    EXPECT_EQ(c.twips, fe_digit_width(&font, c.height)) << c.name << " " << c.weight << " " << c.options;
  }
}

TEST(FontMetrics, ExtendedLatinVietnameseAndCyrillicHaveWidths) {
  // Latin Extended-B (U+01A0 O with horn), Vietnamese (U+1EA0 A with dot below), extended Cyrillic
  // (U+04D8 schwa): the older Liberation faces lack them, the newer ones with the same metrics have them.
  for (const uint16_t c : {uint16_t{0x01A0}, uint16_t{0x1EA0}, uint16_t{0x04D8}}) {
    for (uint32_t face = 0; face < 8; ++face) EXPECT_GT(fe_string_width(face, &c, 1), 0u) << std::hex << c << " " << face;
  }
}

TEST(FontMetrics, TheScriptRebuildsTheCommittedTable) {
  using officina::test::PythonHasModules;
  // The comparison is exact to the byte and needs the fonts the table is made from, so a machine
  // without them skips the test instead of failing it.
  if (!PythonHasModules({"fontTools"}) || access("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", R_OK) != 0 ||
      access("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", R_OK) != 0) {
    GTEST_SKIP() << "needs python3-fonttools, fonts-liberation and fonts-liberation2";
  }
  // The script writes to a temporary directory, so a run of the tests does not change the source
  // tree.
  const std::string out = officina::test::MakeTempDir() + "/FontMetricsTables.cpp";
  std::string printed;
  ASSERT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/chart/tools/make_font_metrics.py",
                                         {out}, &printed))
      << printed;
  std::vector<uint8_t> made, committed;
  ASSERT_TRUE(officina::test::ReadFileBytes(out, &made));
  ASSERT_TRUE(officina::test::ReadFileBytes(officina::test::SourceDir() + "/cellarium-engine/chart/FontMetricsTables.cpp",
                                            &committed));
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files byte by byte, as
  // EXPECT_EQ would.
  EXPECT_TRUE(made == committed) << "rerun cellarium-engine/chart/tools/make_font_metrics.py";
}

}  // namespace
