// Listing, activating and naming sheets and the frozen area: refusals of every entry point, the
// listed numbering around a macro sheet, the title copy and renames.
#include <string>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"

namespace {

using namespace entry_test;

// The tests address sheets by their listed index, which leaves out the macro sheet, and go down to
// the workbook's own handles where the two numberings must be compared.
class Sheets : public EntryTest {
 protected:
  // The buffer starts zeroed, so a call that writes nothing reads as an empty title. The capacity
  // must not exceed the 64 units of the buffer. Success is expected even for an unlisted sheet,
  // which has an empty title rather than an error.
  std::u16string Title(int32_t sheet, uint32_t capacity = 64, int32_t* length = nullptr) {
    uint16_t buffer[64] = {};
    EXPECT_EQ(0u, cel_get_sheet_title(file, sheet, buffer, capacity, length));
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
  }
};

// Four sheets are listed, so index 4 is the first one refused. An empty handle gives kNull for the
// count, for activating and for renaming, and kNoDocument for the other queries. Each unfit name
// has its own code: blank, taken, bad character, too long. The name merged is taken although the
// sheet is called Merged, so names are compared without regard to case. Length 0 makes a name
// blank whatever the pointer holds.
TEST_F(Sheets, Refusals) {
  int32_t out = 0;
  uint16_t buffer[8];
  cel_frozen_pane_rect rect{};
  const std::u16string name = u"New";
  RunTable({
      {"count null file", [&] { return cel_get_sheet_count(nullptr, &out); }, kNull},
      {"count null out", [&] { return cel_get_sheet_count(file, nullptr); }, kNull},
      {"count no document", [&] { return cel_get_sheet_count(empty, &out); }, kNull},
      {"active null file", [&] { return cel_get_active_sheet(nullptr, &out); }, kNull},
      {"active null out", [&] { return cel_get_active_sheet(file, nullptr); }, kNull},
      {"active no document", [&] { return cel_get_active_sheet(empty, &out); }, kNoDocument},
      {"set null file", [&] { return cel_set_active_sheet(nullptr, 0); }, kNull},
      {"set no document", [&] { return cel_set_active_sheet(empty, 0); }, kNull},
      {"set negative", [&] { return cel_set_active_sheet(file, -1); }, kInvalid},
      {"set unlisted", [&] { return cel_set_active_sheet(file, 4); }, kInvalid},
      {"title null file", [&] { return cel_get_sheet_title(nullptr, 0, buffer, 8, &out); }, kNull},
      {"title no document", [&] { return cel_get_sheet_title(empty, 0, buffer, 8, &out); }, kNoDocument},
      {"rename null file", [&] { return cel_rename_sheet(nullptr, 0, U16(name), 3); }, kNull},
      {"rename no document", [&] { return cel_rename_sheet(empty, 0, U16(name), 3); }, kNull},
      {"rename negative length", [&] { return cel_rename_sheet(file, 0, U16(name), -1); }, kInvalid},
      {"rename null name", [&] { return cel_rename_sheet(file, 0, nullptr, 3); }, kNull},
      {"rename unlisted", [&] { return cel_rename_sheet(file, 9, U16(name), 3); }, kInvalid},
      {"rename blank", [&] { return cel_rename_sheet(file, 0, U16(name), 0); }, 0x0737170Au},
      {"rename taken", [&] { return cel_rename_sheet(file, 0, U16(u"merged"), 6); }, 0x0737170Bu},
      {"rename bad character", [&] { return cel_rename_sheet(file, 0, U16(u"a/b"), 3); }, 0x0737170Cu},
      {"rename 32 characters", [&] { return cel_rename_sheet(file, 0, U16(std::u16string(32, u'n')), 32); }, 0x0737170Du},
      {"columns null file", [&] { return cel_get_column_count(nullptr, 0, &out); }, kNull},
      {"columns no document", [&] { return cel_get_column_count(empty, 0, &out); }, kNoDocument},
      {"columns unlisted", [&] { return cel_get_column_count(file, 4, &out); }, kInvalid},
      {"columns null out", [&] { return cel_get_column_count(file, 0, nullptr); }, kNull},
      {"frozen null file", [&] { return cel_frozen_pane_info(nullptr, 0, &rect); }, kNull},
      {"frozen no document", [&] { return cel_frozen_pane_info(empty, 0, &rect); }, kNoDocument},
      {"frozen unlisted", [&] { return cel_frozen_pane_info(file, -1, &rect); }, kInvalid},
      {"frozen null out", [&] { return cel_frozen_pane_info(file, 0, nullptr); }, kNull},
      {"workbook index null file", [&] { return cel_get_workbook_sheet_index(nullptr, 0, &out); }, kNull},
      {"workbook index null out", [&] { return cel_get_workbook_sheet_index(file, 0, nullptr); }, kNull},
      {"workbook index no document", [&] { return cel_get_workbook_sheet_index(empty, 0, &out); }, kNoDocument},
      {"workbook index negative", [&] { return cel_get_workbook_sheet_index(file, -1, &out); }, kInvalid},
      {"workbook index unlisted", [&] { return cel_get_workbook_sheet_index(file, 4, &out); }, kInvalid},
  });
  EXPECT_EQ(u"Data", Title(0)) << "refused renames change nothing";
  // It starts at 1 so that the 0 expected below must have been written by the call.
  uint32_t changed = 1;
  ASSERT_EQ(0u, cel_file_is_file_changed(file, &changed));
  EXPECT_EQ(0u, changed);
}

// The workbook holds Data, Merged, the macro sheet, Frozen and Protected. Listed indexes 0 and 1
// match the workbook's own, and from 2 on the listed index is one lower.
TEST_F(Sheets, ListedNumberingSkipsTheMacroSheet) {
  int32_t count = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &count));
  EXPECT_EQ(4, count);
  const char16_t* names[] = {u"Data", u"Merged", u"Frozen", u"Protected"};
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(names[k], Title(k)) << k;
  // The workbook's own numbering counts the macro sheet (index 2) that the listed one skips.
  const int32_t workbook[] = {0, 1, 3, 4};
  for (int32_t k = 0; k < 4; ++k) {
    int32_t index = -1;
    ASSERT_EQ(0u, cel_get_workbook_sheet_index(file, k, &index)) << k;
    EXPECT_EQ(workbook[k], index) << k;
  }
  EXPECT_EQ(0, Active());
  ASSERT_EQ(0u, cel_set_active_sheet(file, 2));
  EXPECT_EQ(2, Active());
  {
    // The xls_ calls work on the engine's workbook directly and run inside a scope for it. The
    // braces end that scope before the next entry point is called.
    current_wb_scope scope(file->workbook);
    EXPECT_EQ(3, xls_sheet_index(xls_get_active_sheet(file->workbook))) << "listed 2 is workbook sheet 3";
  }
  // The chart sheet is listed, unlike the macro sheet, and is added at the end, so it takes index
  // 4 and raises the count to 5.
  const int32_t chart = AddChartSheet();
  EXPECT_EQ(4, chart);
  // The macro sheet made active from outside is not listed: the count comes back.
  {
    current_wb_scope scope(file->workbook);
    ASSERT_EQ(0u, xls_set_active_sheet(file->workbook, xls_sheet_handle(file->workbook, 2)));
  }
  // The 5 is one past the last listed index 4, so a caller must compare the result with the count
  // before using it as an index.
  EXPECT_EQ(5, Active());
}

// Unlike the cell texts, a title's length counts the terminator: Data gives 5 and Merged gives 7.
// A caller can therefore allocate exactly the reported length.
TEST_F(Sheets, TitleCopies) {
  int32_t length = -1;
  // Room for 4 units holds three characters and the terminator, while the length still reports the
  // whole title.
  EXPECT_EQ(u"Dat", Title(0, 4, &length));
  EXPECT_EQ(5, length) << "the full length plus 1";
  EXPECT_EQ(u"", Title(7, 32, &length));
  EXPECT_EQ(0, length) << "an unlisted sheet has length 0";
  ASSERT_EQ(0u, cel_get_sheet_title(file, 1, nullptr, 0, &length));
  EXPECT_EQ(7, length);
  // A real buffer with capacity 0 must stay as it was, and the 9 would show any write.
  uint16_t untouched = 9;
  ASSERT_EQ(0u, cel_get_sheet_title(file, 1, &untouched, 0, &length));
  EXPECT_EQ(9, untouched) << "capacity 0 is a length query";
  int32_t columns = 0;
  ASSERT_EQ(0u, cel_get_column_count(file, kData, &columns));
  EXPECT_EQ(4, columns);
}

// The length decides where the name ends, not a terminator: 7 of the 16 characters leave Renamed.
// The rename also marks the file as changed, which the refused renames did not.
TEST_F(Sheets, RenameIsACommand) {
  const std::u16string name = u"Renamed and more";
  ASSERT_EQ(0u, cel_rename_sheet(file, kMerged, U16(name), 7));
  EXPECT_EQ(u"Renamed", Title(kMerged));
  uint32_t changed = 0;
  ASSERT_EQ(0u, cel_file_is_file_changed(file, &changed));
  EXPECT_EQ(1u, changed);
}

TEST_F(Sheets, FrozenPaneInfo) {
  // All four fields start at 1, so the zeros must come from the call: a sheet without frozen panes
  // succeeds with an empty rectangle.
  cel_frozen_pane_rect rect{1, 1, 1, 1};
  ASSERT_EQ(0u, cel_frozen_pane_info(file, kFrozen, &rect));
  EXPECT_EQ(0, rect.x + rect.y + rect.width + rect.height) << "no frozen panes";
  {
    current_wb_scope scope(file->workbook);
    // Handles use the workbook's numbering, where the sheet listed as 2 stands at 3.
    xls_sheet_t* sheet = xls_sheet_handle(file->workbook, 3);
    // Freezing splits at the selection. With B3 selected, column A and rows 1 and 2 are frozen.
    ASSERT_EQ(0u, xls_sheet_set_sel(sheet, 1, 2, 1, 2));
    xls_sheet_freeze_panes(sheet);
  }
  ASSERT_EQ(0u, cel_frozen_pane_info(file, kFrozen, &rect));
  int32_t left = 0, top = 0;
  // B3 is the first cell outside the frozen area, so its left and top edges are the width and
  // height the rectangle must have.
  const cel_cell_reference b3 = Ref(1, 2);
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kFrozen, &b3, &left, &top, nullptr, nullptr));
  EXPECT_EQ(0, rect.x);
  EXPECT_EQ(0, rect.y);
  EXPECT_EQ(left, rect.width) << "up to the column split";
  EXPECT_EQ(top, rect.height) << "up to the row split";
  // The first sheet was active before, and asking about another one must not change what the user
  // sees.
  EXPECT_EQ(0, Active()) << "the sheet was active for the call only";
}

}  // namespace
