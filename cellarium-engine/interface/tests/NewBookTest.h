// An instance with a new, empty .xls workbook of its own (one sheet), for tests that fill cells
// through the entry points.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cellarium-engine/interface/tests/EntryTestSupport.h"

namespace entry_test {

class NewBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = officina::test::MakeTempDir();
    docs = officina::test::MakeTempDir();
    path = docs + "/new.xls";
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide(work)), &file));
    ASSERT_EQ(0u, cel_create_file(file, U16(Wide(path)), 0, signature));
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

}  // namespace entry_test
