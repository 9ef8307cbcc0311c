// What this engine shows for dates, times, percents, fractions, exponents and rounded decimals, for
// fractions near whole numbers, and the display text of cells in General, fixed, grouped and currency
// formats, against what LibreOffice Calc shows for the same value and format (fixtures/make_fixtures.py
// made the CSVs).
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/format/CellDisplayText.h"
#include "cellarium-engine/format/NumberFormatPrinter.h"
#include "cellarium-engine/format/tests/FormatTestText.h"
#include "testsupport/TestSupport.h"

namespace {

// One CSV line: fields separated by ',', optionally in double quotes with doubled quotes inside.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(ShownNumbers, SameTextAsLibreOffice) {
  std::ifstream in(officina::test::SourceDir() + "/cellarium-engine/format/tests/fixtures/shown_numbers.csv");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fields = CsvFields(line);
    ASSERT_EQ(fields.size(), 3u) << line;
    double value = 0;
    const auto r = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), value);
    ASSERT_EQ(r.ec, std::errc()) << fields[2];
    auto format = format_test::W(fields[1]);
    uint16_t out[kXlsFormattedNumberUnits];
    xls_print_formatted_number(value, false, nullptr, format.data(), out, nullptr);
    EXPECT_EQ(format_test::U8(out), fields[0]) << fields[1] << " with " << fields[2];
    ++rows;
  }
  EXPECT_GE(rows, 80);
}

// Where fractions differ from LibreOffice by this printer's own rules: '?' denominators come from the
// continued-fraction convergents only (LibreOffice also tries the fractions between them), a blank
// fixed-denominator fraction keeps the denominator's width, and a negative value keeps its sign when
// it rounds to zero.
const std::map<std::string, const char*> kFractionsDiffer = {
    {"# ??/?? -0.99", "convergents: 1/1, then 99/100 needs a third place"},
    {"# ?/? 0.1", "convergents: 0/1, then 1/10 needs a second place"},
    {"??/?? -0.97", "convergents: 32/33, then 97/100 needs a third place"},
    {"# ?/? -0.001", "a negative value keeps its sign when it rounds to zero"},
    {"# ?/8 0.99", "the blank fraction keeps the denominator's width"},
    {"# ?/4 -0.999", "the blank fraction keeps the denominator's width"},
    {"# ?/10 3.98", "the blank fraction keeps the denominator's width"},
};

// Values near whole numbers show the whole number they round to (with its sign), never a lone sign.
TEST(ShownNumbers, FractionsAsLibreOffice) {
  std::ifstream in(officina::test::SourceDir() + "/cellarium-engine/format/tests/fixtures/shown_fractions.csv");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  int differ = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fields = CsvFields(line);
    ASSERT_EQ(fields.size(), 3u) << line;
    double value = 0;
    const auto r = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), value);
    ASSERT_EQ(r.ec, std::errc()) << fields[2];
    auto format = format_test::W(fields[1]);
    uint16_t out[kXlsFormattedNumberUnits];
    xls_print_formatted_number(value, false, nullptr, format.data(), out, nullptr);
    const std::string shown = format_test::U8(out);
    ++rows;
    if (shown == fields[0]) continue;
    ++differ;
    EXPECT_NE(kFractionsDiffer.count(fields[1] + " " + fields[2]), 0u)
        << fields[1] << " with " << fields[2] << ": LibreOffice '" << fields[0] << "', here '" << shown << "'";
  }
  EXPECT_GE(rows, 28);
  EXPECT_LE(differ, static_cast<int>(kFractionsDiffer.size()));
}

// Where the number printer differs from LibreOffice by its own rules. General here is the cell's
// General without a column: at most nine decimals, the exponent form from 1e11 on and below 1e-9
// (LibreOffice's General shows up to fifteen significant digits).
const std::map<std::string, const char*> kDiffers = {
    {"General 0.3333333333333333", "General: nine decimals at most"},
    {"General 123456789012.0", "General: exponent form from 1e11 on"},
    {"General 2500000000000000.0", "General: exponent form from 1e11 on"},
    {"0.00 -0.004", "a negative value keeps its sign when it rounds to zero"},
};

TEST(ShownCells, DisplayTextAsLibreOffice) {
  std::ifstream in(officina::test::SourceDir() + "/cellarium-engine/format/tests/fixtures/shown_cells.csv");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  int differ = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fields = CsvFields(line);
    ASSERT_EQ(fields.size(), 3u) << line;
    double number = 0;
    std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), number);
    auto format = format_test::W(format_test::U16(fields[1]));
    xls_value_t value{};
    xls_value_double(&value, number);
    xls_format_cell_params p{};
    p.value = &value;
    p.format = format.data();
    ASSERT_EQ(xls_format_cell(&p), NO_ERROR);
    const std::string shown = format_test::U8(p.result);
    std::free(p.result);
    ++rows;
    if (shown == fields[0]) continue;
    ++differ;
    EXPECT_NE(kDiffers.count(fields[1] + " " + fields[2]), 0u)
        << fields[1] << " with " << fields[2] << ": LibreOffice '" << fields[0] << "', here '" << shown << "'";
  }
  EXPECT_GE(rows, 25);
  std::printf("display text: %d of %d cells as LibreOffice shows them\n", rows - differ, rows);
}

}  // namespace
