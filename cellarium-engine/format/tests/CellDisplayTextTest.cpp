// Display text: numbers and words fitted to the column, texts never cut, and the colour flag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/CellDisplayText.h"
#include "cellarium-engine/format/tests/FormatTestText.h"
#include "cellarium-engine/format/tests/FormatTestValues.h"

namespace {

using format_test::U8;
using format_test::W;
// Checks what xls_format_cell shows for each kind of value, with and without a column width.
// Display builds the parameters, makes the call and copies the outcome into a Shown, while Width
// measures a text in the default face so that column widths can be derived from the font and not
// written as fixed numbers.
constexpr auto Number = format_test::NumberValue;

struct Shown {
  BrmResult rc;
  std::string text;
  bool coloured;
  DRGBValue colour;
};

// A null format is passed on as null, not as an empty string. The format vector must outlive the
// call because the parameters hold a bare pointer to it.
Shown Display(const xls_value_t& value, const char* format, uint32_t width = 0, const biff_font* font = nullptr,
              uint32_t height = 0) {
  const std::vector<uint16_t> f = W(std::string(format != nullptr ? format : ""));
  xls_format_cell_params p{};
  p.value = &value;
  p.format = format != nullptr ? f.data() : nullptr;
  p.width = width;
  p.font = font;
  p.font_height = height;
  // Braced initialisers run left to right, so the call has filled p before its text, flag and
  // colour are read. The text is copied here because the buffer is freed next.
  Shown s{xls_format_cell(&p), U8(p.result), (p.result_flags & XLS_FORMAT_CELL_HAS_COLOUR) != 0, p.colour};
  std::free(p.result);
  return s;
}


// Twips of text in the default face at 10 points.
uint32_t Width(const std::string& text) {
  const std::vector<uint16_t> w = W(text);
  fe_info info{};
  fe_font_info(kFeDefaultFace, &info);
  // Font units become twips: 10 points are 200 twips, so an advance of half an em gives 100. The
  // division rounds down.
  return fe_string_width(kFeDefaultFace, w.data(), static_cast<uint32_t>(text.size())) * 200 / info.em;
}

TEST(CellDisplayText, NumbersTooWideBecomeHashesFillingTheColumn) {
  const uint32_t full = Width("1,234,567");
  EXPECT_EQ(Display(Number(1234567), "#,##0", full).text, "1,234,567");
  const Shown narrow = Display(Number(1234567), "#,##0", full - 1);
  // One twip too few drops the whole number, and as many whole '#' as fit replace it. A column
  // narrower than one '#' shows nothing.
  EXPECT_EQ(narrow.text, std::string((full - 1) / Width("#"), '#'));
  EXPECT_EQ(Display(Number(1234567), "#,##0", Width("#") - 1).text, "");
  EXPECT_EQ(Display(Number(1234567), "#,##0").text, "1,234,567");  // no width: no fitting
}

TEST(CellDisplayText, GeneralShortensBeforeGivingUp) {
  // General drops decimals to fit before the column is filled with '#'.
  const std::string shown = Display(Number(3.14159265), nullptr, Width("3.1416")).text;
  EXPECT_EQ(shown, "3.1416");
}

TEST(CellDisplayText, TheFaceDecidesTheFit) {
  const biff_font courier{nullptr, 400, 0, 3};  // modern family: a fixed-pitch face
  const uint32_t width = Width("1,234,567");
  const Shown wide_face = Display(Number(1234567), "#,##0", width, &courier, 400);
  // This also holds for an empty string, so the number of hashes is left open.
  EXPECT_EQ(wide_face.text.find_first_not_of('#'), std::string::npos);
}

TEST(CellDisplayText, WordsFitButTextsNever) {
  xls_value_t value{};
  xls_value_bool(&value, 1);
  EXPECT_EQ(Display(value, nullptr).text, "TRUE");
  EXPECT_EQ(Display(value, nullptr, Width("TR")).text, std::string(Width("TR") / Width("#"), '#'));
  xls_value_error(&value, BIFF_ERR_DIV0);
  EXPECT_EQ(Display(value, nullptr).text, "#DIV/0!");
  std::vector<uint16_t> text = W(std::string("a long text that flows on"));
  value = {};
  value.constant.type = XLS_VALUE_TEXT;
  value.constant.text = text.data();
  // Neither the number format nor a width of 10 touches a text.
  EXPECT_EQ(Display(value, "0.00", 10).text, "a long text that flows on");
  xls_value_empty(&value);
  EXPECT_EQ(Display(value, nullptr).text, "");
  xls_range_ref_t range{};
  xls_value_t ranged{};
  ASSERT_EQ(xls_value_range(&ranged, &range), NO_ERROR);
  EXPECT_EQ(Display(ranged, nullptr).text, "#VALUE!");
  xls_free_value(&ranged);
}

TEST(CellDisplayText, ArraysShowTheirFirstElement) {
  xls_value_t array{};
  ASSERT_EQ(xls_value_array(&array, 1, 2), NO_ERROR);
  const xls_value_t half = Number(0.5);
  // Element 0,0 alone is set, so 50% must come from it.
  xls_value_array_set(&array, 0, 0, &half);
  EXPECT_EQ(Display(array, "0%").text, "50%");
  xls_free_value(&array);
}

TEST(CellDisplayText, ColourFlag) {
  const Shown red = Display(Number(-5), "0;[Red]-0");
  EXPECT_EQ(red.text, "-5");
  EXPECT_TRUE(red.coloured);
  EXPECT_EQ(red.colour.red, 255);
  EXPECT_FALSE(Display(Number(5), "0;[Red]-0").coloured);
  // A section that names black leaves the flag clear, unlike red and blue.
  EXPECT_FALSE(Display(Number(-5), "0;[Black]-0").coloured);
  EXPECT_TRUE(Display(Number(-5), "0;[Blue]-0").coloured);
}

TEST(CellDisplayText, FormulaCellsShowTheirResult) {
  xls_value_t formula{};
  xls_basic_value_t cached{};
  cached.type = XLS_VALUE_NUMBER;
  cached.number = 0.25;
  xls_create_expr_value(&formula, nullptr, &cached);
  // The text comes from the cached 0.25, formatted like a plain number.
  EXPECT_EQ(Display(formula, "0.0%").text, "25.0%");
  EXPECT_EQ(Display(formula, nullptr, 0, nullptr, 0).rc, NO_ERROR);
}

}  // namespace
