// An instance with a new, empty workbook of its own (one sheet), for tests that fill cells through
// the entry points: a new .xls, or its .xlsx twin (a package of one empty worksheet, opened).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace entry_test {

class NewBookTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(CEL_FORMAT_XLS); }

  void Begin(uint32_t format) {
    work = officina::test::MakeTempDir();
    docs = officina::test::MakeTempDir();
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide(work)), &file));
    if (format == CEL_FORMAT_XLS) {
      path = docs + "/new.xls";
      ASSERT_EQ(0u, cel_create_file(file, U16(Wide(path)), 0, signature));
      return;
    }
    path = docs + "/new.xlsx";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package({})));
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
  }
  void TearDown() override {
    cel_close_file(file);
    cel_release_file_instance(&file);
  }

  // Types text into a cell of the active sheet.
  void Put(int32_t column, int32_t row, const std::string& text) {
    const cel_cell_reference cell{column, row};
    ASSERT_EQ(0u, cel_select_cell(file, &cell));
    const std::u16string wide = Wide(text);
    ASSERT_EQ(0u, cel_set_cell_contents(file, U16(wide), int32_t(wide.size()), nullptr)) << text;
  }

  void Select(int32_t column, int32_t row, int32_t other_column, int32_t other_row) {
    const cel_cell_reference start{column, row}, end{other_column, other_row};
    ASSERT_EQ(0u, cel_select_area(file, &start, &end));
  }

  std::string work, docs, path;
  uint32_t signature[2] = {};
  cel_file* file = nullptr;
};

// The same over a new .xls and its .xlsx twin, by the test's parameter.
class BothFormatsTest : public NewBookTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override { Begin(GetParam()); }
};

// Names the instances of a test over both formats.
inline std::string FormatName(const ::testing::TestParamInfo<uint32_t>& format) {
  return format.param == CEL_FORMAT_XLS ? "xls" : "xlsx";
}

}  // namespace entry_test
