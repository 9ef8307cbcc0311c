// Every sheet of every corpus workbook that opens is drawn: its first view, 800 x 480 pixels at the
// top left, through the cairo canvas. One summary line.
#include <cstdio>

#include "cellarium-engine/view/tests/CairoSheet.h"
#include "cellarium-engine/view/tests/ViewTestSheet.h"
#include "testsupport/TestSupport.h"

namespace view_test {
namespace {

TEST(CorpusRender, EverySheetOfEveryWorkbookThatOpens) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".xls"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  if (SharedFonts() == nullptr) GTEST_SKIP() << "no Liberation faces";
  size_t opened = 0, sheets = 0, drawn = 0, charts = 0;
  for (const std::string& path : files) {
    open_test::Document document;
    if (!document.Load(path)) continue;
    xls_file* wb = nullptr;
    if (xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr) != NO_ERROR) continue;
    ++opened;
    CELTable table(nullptr);
    table.set_workbook(wb);
    const uint32_t count = xls_sheet_count(wb);
    for (uint32_t k = 0; k < count; ++k) {
      ++sheets;
      if (xls_set_active_sheet(wb, xls_sheet_handle(wb, static_cast<int32_t>(k))) != NO_ERROR) continue;
      charts += table.is_displaying_chart() ? 1 : 0;
      Pixels pixels;
      const BrmResult rc = DrawWithCairo(&table, 800, 480, 0, 0, &pixels);
      EXPECT_EQ(NO_ERROR, rc) << path << " sheet " << k;
      drawn += rc == NO_ERROR ? 1 : 0;
    }
    table.set_workbook(nullptr);
    xls_open_release(&wb);
  }
  std::printf("corpus render: %zu workbooks, %zu opened, %zu sheets, %zu drawn (%zu chart sheets left blank)\n",
              files.size(), opened, sheets, drawn, charts);
  EXPECT_EQ(sheets, drawn);
}

}  // namespace
}  // namespace view_test
