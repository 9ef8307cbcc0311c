// Commands read back from a journal are checked against the workbook before anything changes: each
// line below reads well on its own but does not fit the workbook. The replay stops there with
// 0x073700FF, the journal is cut behind the last command applied, and the workbook is as that
// command left it. The same lines made to fit are applied.
#include <gtest/gtest.h>

#include <string>

#include "CmdTestSupport.h"

namespace {

using cmd_test::Session;

// Both lines of a case start from the same workbook, so the pair shows that the fault lies in the
// value that differs and not in the kind of command.
struct Line {
  const char* name;
  std::u16string refused;
  std::u16string accepted;  // the same command where it fits
};

// The name must be the one Session::OpenFile asks for by default; under another name the journal
// would start afresh and no line below would be replayed.
const std::u16string kOpen = u"open_file name \"/docs/sheets.xls\" checksum 0\n";
// One command that surely applies comes first, so that a cut behind it can be told from a journal
// emptied down to its open_file line.
const std::u16string kGood = u"rename_sheet from \"Data\" to \"Kept\"\n";

TEST(CmdCheck, ReplayRefusesCommandsThatDoNotFitTheWorkbook) {
  // The insert counts sit on either side of the sheet's end: rows run to 65535 and columns to 255,
  // so 65531 rows move a cell from row 4 to the last row (4 + 65531) and 65532 would move it past.
  // In the same way 253 takes column 2 to 255. In the sort order (3,3,1,0) row 3 comes twice and
  // row 2 is lost.
  const Line lines[] = {
      {"an edit in a number format the workbook lacks",
       u"edit_cell sheet \"Sheet1\" col 1 row 6 from none format 4000 to \"5\"",
       u"edit_cell sheet \"Sheet1\" col 1 row 6 from none format 0 to \"5\""},
      {"a paste with an XF beyond the workbook's",
       u"paste_copy  from \"Sheet1\" \"A1\" (idx 0 fbar \"0\" xf_idx 4000) into \"Q1 data\" \"C3\" ()()()",
       u"paste_copy  from \"Sheet1\" \"A1\" (idx 0 fbar \"0\" xf_idx 15) into \"Q1 data\" \"C3\" ()()()"},
      {"old cell formats beyond the workbook's",
       u"format_cells in \"Sheet1!A1:A2\" from xf_index (15, 3000) to (bold)",
       u"format_cells in \"Sheet1!A1:A2\" from xf_index (15, 15) to (bold)"},
      {"old row formats beyond the workbook's",
       u"format_cols_rows in \"Sheet1\" 0 dim 0 4 start 2 end 2 from xf_index (999) (15, 15, 15, -1, -1) to (bold)",
       u"format_cols_rows in \"Sheet1\" 0 dim 0 4 start 2 end 2 from xf_index (15) (15, 15, 15, -1, -1) to (bold)"},
      {"old cell formats of a row beyond the workbook's",
       u"format_cols_rows in \"Sheet1\" 0 dim 0 4 start 2 end 2 from xf_index (15) (15, 15, 777, -1, -1) to (bold)",
       u"format_cols_rows in \"Sheet1\" 0 dim 0 4 start 2 end 2 from xf_index (15) (15, 15, 15, -1, -1) to (bold)"},
      {"a sort order naming a row twice",
       u"sort \"Sheet1\"\"A1:C4\" (idx 0 fbar \"0\" xf_idx 15)  count 4 into new_order  (3,3,1,0)",
       u"sort \"Sheet1\"\"A1:C4\" (idx 0 fbar \"0\" xf_idx 15)  count 4 into new_order  (3,2,1,0)"},
      {"a sort order longer than the range",
       u"sort \"Sheet1\"\"A1:C3\" (idx 0 fbar \"0\" xf_idx 15)  count 4 into new_order  (3,2,1,0)",
       u"sort \"Sheet1\"\"A1:C4\" (idx 0 fbar \"0\" xf_idx 15)  count 4 into new_order  (0,2,1,3)"},
      {"a sorted capture with an XF beyond the workbook's",
       u"sort \"Sheet1\"\"A1:C4\" (idx 0 fbar \"0\" xf_idx 5000)  count 4 into new_order  (3,2,1,0)",
       u"sort \"Sheet1\"\"A1:C4\" (idx 0 fbar \"0\" xf_idx 16)  count 4 into new_order  (3,2,1,0)"},
      {"rows that would push cells off the sheet",
       u"insert_cells into \"Sheet1\" col -1 row 0 count 65532", u"insert_cells into \"Sheet1\" col -1 row 0 count 65531"},
      {"columns that would push cells off the sheet",
       u"insert_cells into \"Sheet1\" col 0 row -1 count 254", u"insert_cells into \"Sheet1\" col 0 row -1 count 253"},
      {"deleted cells with an XF beyond the workbook's",
       u"delete_cells from \"Sheet1\" col -1 row 0 count 1 count_len 3 size_array (256) values (idx 0 fbar \"0\" xf_idx 9999)",
       u"delete_cells from \"Sheet1\" col -1 row 0 count 1 count_len 3 size_array (256) values (idx 0 fbar \"0\" xf_idx 15)"},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.name);
    Session kept(kOpen + kGood);
    ASSERT_EQ(NO_ERROR, kept.OpenFile());
    const std::string expected = kept.Dump();
    // The rename to "Late" would work if reached, so a replay that skipped the refused line and
    // went on would show in the dump.
    Session refused(kOpen + kGood + line.refused + u"\n" + u"rename_sheet from \"Sheet1\" to \"Late\"\n");
    EXPECT_EQ(generalErrUnknownError, refused.OpenFile());
    EXPECT_EQ(kOpen + kGood, refused.Text()) << "cut behind the last command applied";
    // Equal dumps also rule out a command that was refused after it had changed some of its cells.
    EXPECT_EQ(expected, refused.Dump());
    Session accepted(kOpen + kGood + line.accepted + u"\n");
    EXPECT_EQ(NO_ERROR, accepted.OpenFile());
    // NO_ERROR alone would not tell an applied line from one passed over, so the dump has to
    // differ.
    EXPECT_NE(expected, accepted.Dump());
  }
}

TEST(CmdCheck, ACommandWithoutAWorkbookOrOnAMissingSheetIsLeftToTheExecutor) {
  Session session(kOpen);
  ASSERT_EQ(NO_ERROR, session.OpenFile());
  log_cmd insert{};
  insert.kind = lc_insert_cells;
  std::u16string name = u"Nowhere";
  // 70000 is more than a sheet's 65536 rows, yet the check lets it through: with no sheet to
  // measure against, the refusal comes from xls_cmd_execute. The record points into name, which
  // must outlive both calls.
  insert.cells = {reinterpret_cast<uint16_t*>(&name[0]), -1, 2, 70000, 0, {}, {}};
  EXPECT_EQ(NO_ERROR, xls_cmd_check(session.cmd, &insert)) << "the executor reports the missing sheet";
  EXPECT_EQ(generalErrUnknownError, xls_cmd_execute(session.cmd, &insert, nullptr, nullptr));
  EXPECT_EQ(generalErrNULLPointer, xls_cmd_check(session.cmd, nullptr));
}

}  // namespace
