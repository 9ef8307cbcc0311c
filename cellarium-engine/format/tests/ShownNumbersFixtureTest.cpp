// What this engine shows for dates, times, percents, fractions and exponents against what
// LibreOffice Calc shows for the same value and format (fixtures/make_fixtures.py made the CSV).
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  EXPECT_GE(rows, 35);
}

}  // namespace
