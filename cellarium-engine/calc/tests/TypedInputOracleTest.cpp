// Typed input against LibreOffice's own recognition of the same texts under en-US and en-GB
// (fixtures/make_typed_input_fixtures.py). Where the two differ by design the difference is listed
// with its reason; any other difference fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/TypedInput.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/util/Clock.h"
#include "testsupport/TestSupport.h"

namespace {

using calc_test::Utf16;
using calc_test::Utf8;

// What a cell came to hold, in terms both sides can give: the kind, the value and the format class.
struct Reading {
  // Stays "text" for whatever Ours does not take as a number or boolean, error values and formulas
  // included.
  std::string kind;  // text, number, boolean
  double value = 0;
  std::string format;  // plain, grouped, percent, scientific, currency, date, time, datetime
};

// Reduces a format code to a coarse class, so that two codes written differently for the same
// purpose compare equal. Date, time and percent are settled by the parser's family; the rest is
// told by the characters in the code.
std::string FormatClass(const std::string& format) {
  const std::vector<uint16_t> wide = Utf16(format);
  switch (xls_nf_parser::format_family(wide.data())) {
    case xls_nf_family_date: return "date";
    case xls_nf_family_time: return "time";
    case xls_nf_family_date_time: return "datetime";
    case xls_nf_family_percentage: return "percent";
    default: break;
  }
  if (format.find('$') != std::string::npos) return "currency";
  // Only a capital E counts, so "General" falls through to plain.
  if (format.find('E') != std::string::npos) return "scientific";
  if (format.find("#,##0") != std::string::npos) return "grouped";
  return "plain";
}

// Differences that follow from the way this engine reads typed text.
const std::map<std::string, const char*> kByDesign = {
    {"en-US 1,234", "grouped digits suggest a grouped format"},
    {"en-GB 1,234", "grouped digits suggest a grouped format"},
    {"en-US 1,234.5", "grouped digits suggest a grouped format"},
    {"en-GB 1,234.5", "grouped digits suggest a grouped format"},
    {"en-US 1,234,567", "grouped digits suggest a grouped format"},
    {"en-GB 1,234,567", "grouped digits suggest a grouped format"},
    {"en-US -1,234", "grouped digits suggest a grouped format"},
    {"en-GB -1,234", "grouped digits suggest a grouped format"},
    {"en-US %5", "a leading percent sign is read too"},
    {"en-GB %5", "a leading percent sign is read too"},
    {"en-GB $1,234.50", "the dollar, euro and pound signs are read in every locale"},
    {"en-GB $ 12", "the dollar, euro and pound signs are read in every locale"},
    {"en-US 1e400", "a number beyond a double's range is text, never clamped"},
    {"en-GB 1e400", "a number beyond a double's range is text, never clamped"},
    {"en-US (5)", "parentheses do not make a typed number negative"},
    {"en-GB (5)", "parentheses do not make a typed number negative"},
    {"en-US TRUE", "booleans keep the cell's format"},
    {"en-GB TRUE", "booleans keep the cell's format"},
    {"en-US true", "booleans keep the cell's format"},
    {"en-GB true", "booleans keep the cell's format"},
    {"en-US False", "booleans keep the cell's format"},
    {"en-GB False", "booleans keep the cell's format"},
};

// Reads one text with no cell format and no help record, so the value and the format string are
// both released here once they are copied into the Reading.
Reading Ours(const std::string& text, const xls_locale* locale) {
  const std::vector<uint16_t> wide = Utf16(text);
  xls_autoformat_result result{};
  EXPECT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, nullptr, wide.data(), static_cast<int32_t>(wide.size() - 1),
                                       locale, &result, nullptr),
            NO_ERROR);
  Reading r;
  const xls_basic_value_t& basic = result.value.constant;
  // Whole numbers arrive as integers and others as doubles. Both become "number", since the table
  // makes no such distinction.
  if (basic.type == XLS_VALUE_NUMBER || basic.type == XLS_VALUE_INTEGER) {
    r.kind = "number";
    r.value = xls_value_todouble(&result.value);
  } else if (basic.type == XLS_VALUE_BOOLEAN) {
    r.kind = "boolean";
    r.value = basic.boolean;
  } else {
    r.kind = "text";
  }
  // Text is given the class plain on both sides, so a format attached to a text never counts as a
  // difference.
  r.format = r.kind == "text" ? "plain" : FormatClass(Utf8(result.format));
  xls_free_value(&result.value);
  std::free(result.format);
  return r;
}

TEST(TypedInputOracle, AgreesWithLibreOfficeExceptWhereListed) {
  // LibreOffice made the table in 2026: two-number dates fall in that year for both.
  cel_clock_set_fixed(1781524800);
  // The columns are locale, typed text, kind, value and format code, separated by tabs.
  std::ifstream in(officina::test::SourceDir() + "/cellarium-engine/calc/tests/fixtures/typed_input_lo.tsv");
  ASSERT_TRUE(in.good());
  xls_locale us{};
  xls_locale gb{};
  ASSERT_EQ(xls_init_locale_formats(&us, ofc_locale_united_states), NO_ERROR);
  ASSERT_EQ(xls_init_locale_formats(&gb, ofc_locale_united_kingdom), NO_ERROR);
  std::string line;
  size_t agreed = 0;
  size_t listed = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    ASSERT_GE(f.size(), 3u) << line;
    // getline yields no field after a final tab, so a row with an empty format comes out short.
    // Padding to five makes f[3] and f[4] readable; the check above covers the first three.
    f.resize(5);
    Reading lo;
    lo.kind = f[2];
    // An empty value stands for 0, which is also what Ours leaves for text.
    lo.value = f[3].empty() ? 0 : std::stod(f[3]);
    lo.format = lo.kind == "text" ? "plain" : FormatClass(f[4]);
    const Reading ours = Ours(f[1], f[0] == "en-GB" ? &gb : &us);
    // The relative part allows for rounding in the table's decimals, about 1.2e-6 for 1234. The
    // small constant keeps the bound above zero when the expected value is 0.
    const bool same = ours.kind == lo.kind && std::fabs(ours.value - lo.value) <= 1e-9 * std::fabs(lo.value) + 1e-12 &&
                      ours.format == lo.format;
    // Locale and text joined by a space form the key of the list, as in "en-US 1,234".
    const auto reason = kByDesign.find(f[0] + " " + f[1]);
    if (same) {
      ++agreed;
      // The list is checked in both directions: a listed text that agrees fails as well, so an
      // outdated reason cannot linger.
      EXPECT_EQ(reason, kByDesign.end()) << f[0] << " '" << f[1] << "' agrees now: take it off the list";
    } else {
      ++listed;
      EXPECT_NE(reason, kByDesign.end()) << f[0] << " '" << f[1] << "': LibreOffice " << lo.kind << " " << lo.value
                                         << " " << lo.format << ", here " << ours.kind << " " << ours.value << " "
                                         << ours.format;
    }
  }
  cel_clock_set_fixed(0);
  std::printf("typed input: %zu texts read as LibreOffice reads them, %zu differ by design\n", agreed, listed);
  // With no rows the loop would check nothing, so a minimum of agreeing texts guards against an
  // empty or shortened table.
  EXPECT_GE(agreed, 40u);
}

}  // namespace
