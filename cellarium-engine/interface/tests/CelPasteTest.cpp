// Pasting onto merged ranges: a paste range that meets one is refused before anything is recorded,
// for a copy and a cut alike; beside the range the paste goes ahead.
#include <string>

#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"

namespace {

using namespace entry_test;


class PasteOntoMerged : public EntryTest {
 protected:
  // Marks the selection A1:B2 of the Data sheet, then selects one cell of the Merged sheet.
  cel_result Mark(bool cut, int32_t column, int32_t row) {
    const cel_copy_target engine{0, nullptr};
    const cel_cell_reference a1 = Ref(0, 0), b2 = Ref(1, 1), at = Ref(column, row);
    EXPECT_EQ(0u, cel_set_active_sheet(file, kData));
    EXPECT_EQ(0u, cel_select_area(file, &a1, &b2));
    const cel_result rc = cut ? cel_cut(file, 1, &engine) : cel_copy(file, 1, &engine);
    EXPECT_EQ(0u, cel_set_active_sheet(file, kMerged));
    EXPECT_EQ(0u, cel_select_area(file, &at, &at));
    return rc;
  }
  uint32_t JournalEnd() { return xls_get_eof_pos(file->cmd->log); }
};

TEST_F(PasteOntoMerged, IsRefusedAndRecordsNothing) {
  const int32_t engine_clipboard = 0;
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "copy");
    // At A1 the 2 by 2 paste reaches B2, the corner of the merged B2:C3; at D4 it reaches E5.
    for (const cel_cell_reference at : {Ref(0, 0), Ref(3, 3), Ref(2, 2)}) {
      ASSERT_EQ(0u, Mark(cut, at.column, at.row));
      const uint32_t end = JournalEnd();
      EXPECT_EQ(kMergedRange, cel_paste(file, &engine_clipboard)) << at.column << "," << at.row;
      EXPECT_EQ(end, JournalEnd()) << "nothing was recorded";
    }
    // Right of the merged ranges the paste goes ahead.
    ASSERT_EQ(0u, Mark(cut, 7, 0));
    EXPECT_EQ(0u, cel_paste(file, &engine_clipboard));
  }
}

}  // namespace
