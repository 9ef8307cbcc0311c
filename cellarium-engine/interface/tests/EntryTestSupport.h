// An instance with a copy of the entry-point workbook open (see fixtures/make_entry_fixtures.py), the
// .xls or its .xlsx twin: listed sheets 0 Data, 1 Merged, 2 Frozen, 3 Protected (the macro sheet
// between Merged and Frozen is not listed), and a chart sheet appended by the test where it needs one. After each call of a
// table row the per-call state must be cleared and the active sheet kept.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelDrawing.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/os/CelConfig.h"
#include "testsupport/TestSupport.h"

namespace entry_test {

using officina::test::Wide;
using officina::test::U16;

constexpr cel_result kNull = 0x07370003;
constexpr cel_result kInvalid = 0x07370004;
constexpr cel_result kNoDocument = 0x07370011;
constexpr cel_result kLocked = 0x07371715;
constexpr cel_result kArrayCut = 0x07371714;
constexpr cel_result kNotPermitted = 0x0737171A;
constexpr cel_result kLockedCell = 0x07371719;
constexpr cel_result kMergedRange = 0x07371722;
constexpr int32_t kData = 0, kMerged = 1, kFrozen = 2, kProtected = 3;

inline std::string FixturePath(const std::string& extension = "xls") {
  return officina::test::SourceDir() + "/cellarium-engine/interface/tests/fixtures/entry_points." + extension;
}

// The active sheet's cell as the user sees it: "formula-bar text|shown value" (ASCII; others as '?').
inline std::string ShownCell(cel_file* file, int32_t column, int32_t row) {
  const cel_cell_reference cell{column, row};
  EXPECT_EQ(0u, cel_select_cell(file, &cell));
  uint16_t contents[128] = {}, value[128] = {};
  uint16_t capacity = 128, value_capacity = 128;
  EXPECT_EQ(0u, cel_get_cell_contents(file, contents, &capacity));
  EXPECT_EQ(0u, cel_get_cell_value(file, value, &value_capacity));
  std::string out;
  for (const uint16_t* p = contents; *p != 0; ++p) out += *p < 0x80 ? char(*p) : '?';
  out += '|';
  for (const uint16_t* p = value; *p != 0; ++p) out += *p < 0x80 ? char(*p) : '?';
  return out;
}

// One call of a table: its name, the call and the result it must give.
struct Row {
  std::string name;
  std::function<cel_result()> call;
  cel_result expected;
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = officina::test::MakeTempDir();
    docs = officina::test::MakeTempDir();
    path = docs + "/book." + extension;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(FixturePath(extension), &bytes));
    ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide(work)), &file));
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide(work)), &empty));
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, nullptr));
  }
  void TearDown() override {
    cel_close_file(file);
    cel_release_file_instance(&empty);
    cel_release_file_instance(&file);
  }

  int32_t Active() {
    int32_t sheet = -1;
    EXPECT_EQ(0u, cel_get_active_sheet(file, &sheet));
    return sheet;
  }

  // Appends a chart sheet and lists it; returns its listed index.
  int32_t AddChartSheet() {
    current_wb_scope scope(file->workbook);
    xls_sheet_t* made = nullptr;
    EXPECT_EQ(0u, xls_sheet_insertnew(file->workbook, nullptr, &made, 2, file->locale));
    EXPECT_EQ(0u, cel_file_list_sheets(file));
    int32_t count = 0;
    cel_get_sheet_count(file, &count);
    return count - 1;
  }

  // Runs the rows; after each the per-call state is clear and the active sheet is as it was, unless
  // the row is one that changes it.
  void RunTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      const int32_t before = Active();
      EXPECT_EQ(row.expected, row.call()) << row.name;
      EXPECT_EQ(nullptr, cel_config_get_active_configuration()) << row.name << ": configuration left active";
      EXPECT_EQ(nullptr, g_current_wb) << row.name << ": workbook left current";
      EXPECT_EQ(before, Active()) << row.name << ": active sheet changed";
    }
  }

  cel_cell_reference Ref(int32_t column, int32_t row) { return cel_cell_reference{column, row}; }

  std::string extension = "xls";  // of the fixture opened
  std::string work, docs, path;
  cel_file* file = nullptr;
  cel_file* empty = nullptr;  // an instance without a document
};

// The same over the .xls and its .xlsx twin, by the test's parameter (CEL_FORMAT_XLS or _XLSX).
class BothFixturesTest : public EntryTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    extension = GetParam() == CEL_FORMAT_XLS ? "xls" : "xlsx";
    EntryTest::SetUp();
  }
};

}  // namespace entry_test
