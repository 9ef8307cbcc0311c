/*
 * Feeds single journal lines to the reader and checks three things: what it accepts, what it
 * refuses, and that it gives its memory back. Accepted lines are judged by a round trip: the
 * record read from one journal is written into a second one, and the text written there is
 * compared with the expected spelling. Refused lines must leave the count of live blocks where it
 * was, first with bad text and then with good text whose allocations fail one after another. The
 * last tests turn to the writer: a bad kind, a write in the middle of the file and a file that
 * fails. Each test builds its own journals in memory, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "JournalTestSupport.h"

namespace {

using journal_test::Journal;

// Makes a line printable in a failure trace. It works per UTF-16 unit, so a character stored as a
// surrogate pair comes out as two question marks.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The line read at 0, written back by the writer ("refused" when the reader refuses it).
std::u16string Reread(const std::u16string& journal_text, uint32_t* next = nullptr) {
  Journal journal(journal_text);
  // The baseline is taken once the log is open, so blocks the open log itself holds count on both
  // sides of the comparison.
  const size_t live = journal.mem.live;
  // The record is not initialised: its fields count only after a successful read, and after a
  // refusal it is neither used nor freed here.
  log_cmd cmd;
  if (xls_read_log(journal.log, 0, &cmd, next) != NO_ERROR) {
    EXPECT_EQ(live, journal.mem.live) << "a refused line leaves nothing allocated";
    return u"refused";
  }
  // The record goes to a second journal, which leaves the source text untouched and keeps the
  // writer's allocations out of the live count checked below.
  Journal out;
  std::u16string line = out.Append(cmd);
  // The record is freed through the log that read it, and only after the writer is done with it.
  // The live count must then be back at the baseline, or the reader allocated something that the
  // free does not reach.
  xls_log_free_cmd(journal.log, &cmd);
  EXPECT_EQ(live, journal.mem.live);
  return line;
}

// One line to read and its normal form. The normal form has no LF, because Append strips it from
// what was written.
struct Accepted {
  const char16_t* text;
  const char16_t* line;  // as the writer writes the record read
  int32_t next;          // in characters; -1: the whole text
};

TEST(JournalReader, Accepts) {
  const Accepted cases[] = {
      {u" \tundo\t \t3  \n", u"undo 3", -1},
      {u"undo", u"undo", -1},
      {u"undo +2\n", u"undo 2", -1},
      {u"undo garbage\nundo\n", u"undo", 5},
      {u"redo_undo 1\n", u"redo_undo", -1},
      {u"undo\nundo 2\n", u"undo", 5},
      {u"cut2 from \"S\" \"B7:A1\"\n", u"cut2 from \"S\" \"A1:B7\"", -1},
      {u"cut2 from \"S\"\"C3\"\n", u"cut2 from \"S\" \"C3\"", -1},
      {u"sort \"S\"\"A1:A2\"()count 2 into new_order(1,0)\n", u"sort \"S\"\"A1:A2\" ()  count 2 into new_order  (1,0)",
       -1},
      {u"copy2 from \"S\" \"$A$1:B$2\"\n", u"copy2 from \"S\" \"A1:B2\"", -1},
      {u"paste2 copy from \"S\" \"A1\" () into \"S\" \"B1\" (idx 0 fbar \"1\" xf_idx 15)\n",
       u"paste_copy  from \"S\" \"A1\" () into \"S\" \"B1\" (idx 0 fbar \"1\" xf_idx 15)()()", -1},
      {u"paste2 cut from \"S\" \"A1\" () into \"S\" \"B1\" ()",
       u"paste_cut  from \"S\" \"A1\" () into \"S\" \"B1\" () saved ()()()", -1},
      {u"hide_unhide \"hide\" in \"S\" type \"col\" from 1 to 2 saved ( 0 ,1 )\n",
       u"hide_unhide \"hide\" in \"S\" type \"col\" from 1 to 2 saved(0, 1)", -1},
      {u"format_cells in \"S!A1\" from xf_index (7) to (font \"A\", bold, font \"B\", cell_color(1,2,3), "
       u"cell_color (4, 5, 6))\n",
       u"format_cells in \"S!A1\" from xf_index (7) to (font \"B\", bold, cell_color (4, 5, 6))", -1},
      {u"format_cells in \"'it''s'!A1\" from xf_index (7) to ()\n",
       u"format_cells in \"'it''s'!A1\" from xf_index (7) to ()", -1},
      {u"insert_comment into \"S\" col 0 row 0 text \"ab\" len 2 from_text \"\" had_comment 7\n",
       u"insert_comment into \"S\" col 0 row 0 text \"ab\" len 2 from_text \"\" had_comment 1", -1},
      {u"insert_chart type 0 sheet \"S\" range \"A1\" chart_title \"\" x_axis_title \"\" y_axis_title \"\" "
       u"series_direction_is_row -4 series_titles (\"x\", \"y\")\n",
       u"insert_chart type 0 sheet \"S\" range \"A1\" chart_title \"\" x_axis_title \"\" y_axis_title \"\" "
       u"series_direction_is_row 1 series_titles (\"x\",\"y\")",
       -1},
      {u"open_file name \"a\" checksum -2147483648\n", u"open_file name \"a\" checksum -2147483648", -1},
      {u"freeze_unfreeze in \"S\" type \"col\" from 4 to -1\n", u"freeze_unfreeze in \"S\" type \"col\" from 4 to -1",
       -1},
      {u"rename_sheet from \"a\\\\b\\\"c\\n\\x\" to \"\"\n", u"rename_sheet from \"a\\\\b\\\"c\\nx\" to \"\"", -1},
  };
  for (const Accepted& c : cases) {
    const std::u16string text = c.text;
    SCOPED_TRACE(Narrow(text));
    // Reset for each case, so that a position left by the case before cannot satisfy the check.
    uint32_t next = 0;
    EXPECT_EQ(std::u16string(c.line), Reread(text, &next));
    // The reader reports a byte position, two bytes a character. For "undo\nundo 2\n" the table
    // says 5, so 10 is expected, the start of the second line; for "undo" with no LF, -1 gives 8,
    // the end of the text.
    EXPECT_EQ(c.next < 0 ? 2 * text.size() : 2u * c.next, next);
  }
}

// Many cases sit one step past a limit or break one rule between fields. In a sort of A1:A3, for
// example, the order (1,2) is too short for count 3, (1,2,1) repeats an index, (1,2,3) leaves the
// range 0 to 2, and count 4 exceeds the three rows. When adding a case, keep the rest of the line
// valid, or it may be refused for another reason.
TEST(JournalReader, Refuses) {
  const char16_t* cases[] = {
      u"\n",
      u"",
      u"undo end\n",
      u"undo undo\n",
      u"undo 0\n",
      u"undo -\n",
      u"undo -3\n",
      u"redo_undo 2147483648\n",
      u"undo 99999999999999999999999\n",
      u"open_file name \"a\" checksum 4294967295\n",
      u"rename_sheet from \"a\" to \"b\n",
      u"rename_sheet from \"a\" to \"b",
      u"rename_sheet from \"a\" to\n",
      u"rename_sheet from \"a\"\n",
      u"rename_sheet from \"a\" format_cell \"b\"\n",
      u"rename_sheet from \"a\" to \"b\" change\n",
      u"rename_sheet from \"a\" to \"b\" \"c\"\n",
      u"renamesheet from \"a\" to \"b\"\n",
      u"rename_sheet from\"a\" to \"b\"\n",
      u"edit_cell sheet \"S\" col 256 row 0 from none format 0 to \"x\"\n",
      u"edit_cell sheet \"S\" col 0 row 65536 from none format 0 to \"x\"\n",
      u"edit_cell sheet \"S\" col 0 row 0 from none format 65536 to \"x\"\n",
      u"insert_cells into \"S\" col -1 row -1 count 1\n",
      u"insert_cells into \"S\" col 1 row 1 count 1\n",
      u"insert_cells into \"S\" col -1 row 65535 count 2\n",
      u"insert_cells into \"S\" col 3 row -1 count 0\n",
      u"delete_cells from \"S\" col -1 row 2 count 2 count_len 5 size_array (255) values ()\n",
      u"delete_cells from \"S\" col -1 row 2 count 1 count_len 5 size_array (255, 1) values ()\n",
      u"delete_cells from \"S\" col -1 row 2 count 1 count_len 5 size_array (255) values (idx 3 fbar \"\" xf_idx 0, "
      u"idx 3 fbar \"\" xf_idx 0)\n",
      u"change_cell_size in \"S\" row 0 from 1 to 2 is_hard_size 2\n",
      u"change_cell_size in \"S\" col 256 from 1 to 2 is_hard_size 0\n",
      u"change_cell_size in \"S\" row 0 from -1 to 2 is_hard_size 0\n",
      u"fit_col in \"S\" col 0 from 1 to 65536\n",
      u"insert_comment into \"S\" col 0 row 0 text \"ab\" len 3 from_text \"\" had_comment 0\n",
      u"clear_cells sheet \"S\" range \"A1:B2\" (idx 4 fbar \"\")\n",
      u"clear_cells sheet \"S\" range \"A1:B2\" (idx 2 fbar \"\", idx 1 fbar \"\")\n",
      u"clear_cells sheet \"S\" range \"A1:B2\" (idx -1 fbar \"\")\n",
      u"cut2 from \"S\" \"S!A1\"\n",
      u"cut2 from \"S\" \"A0\"\n",
      u"cut2 from \"S\" \"A1 \"\n",
      u"cut2 from \"S\" \"IW1\"\n",
      u"cut2 from \"S\" \"#REF!\"\n",
      u"paste_copy  from \"S\" \"A1\" (idx 1 fbar \"\" xf_idx 0) into \"S\" \"B1\" ()()()\n",
      u"paste_copy  from \"S\" \"A1\" () into \"S\" \"B1\" (idx 0 fbar \"\" xf_idx 65536)()()\n",
      u"paste_copy  from \"S\" \"A1\" () into \"S\" \"B1\" ()(-1)()\n",
      u"paste_cut  from \"S\" \"A1\" () into \"S\" \"B1\" () saved (col 256 row 0 sheet \"S\" fbar \"\")()()\n",
      u"format_cells in \"A1:B2\" from xf_index (1, 2, 3, 4) to ()\n",
      u"format_cells in \"!A1\" from xf_index (1) to ()\n",
      u"format_cells in \"S!A1:B2\" from xf_index (1, 2, 3) to ()\n",
      u"format_cells in \"S!A1\" from xf_index (-2) to ()\n",
      u"format_cells in \"S!A1\" from xf_index (1) to (cell_color (256, 0, 0))\n",
      u"format_cells in \"S!A1\" from xf_index (1) to (font_size -5)\n",
      u"format_cells in \"S!A1\" from xf_index (1) to (bold bold)\n",
      u"format_cols_rows in \"S\" 2 dim 0 0 start 0 end 0 from xf_index (1) (1) to ()\n",
      u"format_cols_rows in \"S\" 1 dim 0 1 start 0 end 1 from xf_index (1, 1) (1, 1, 1) to ()\n",
      u"format_cols_rows in \"S\" 1 dim 0 0 start 0 end 256 from xf_index (1) (1) to ()\n",
      u"format_cols_rows in \"S\" 0 dim 0 0 start 0 end 0 from xf_index (1, 2) (1) to ()\n",
      u"hide_unhide \"hide\" in \"S\" type \"row\" from 1 to 3 saved(0, 1)\n",
      u"hide_unhide \"show\" in \"S\" type \"row\" from 1 to 1 saved(0)\n",
      u"hide_unhide \"hide\" in \"S\" type \"cell\" from 1 to 1 saved(0)\n",
      u"hide_unhide \"hide\" in \"S\" type \"col\" from 2 to 1 saved()\n",
      u"hide_unhide \"hide\" in \"S\" type \"col\" from 1 to 1 saved(2)\n",
      u"freeze_unfreeze in \"S\" type \"col\" from 4 to 256\n",
      u"freeze_unfreeze in \"S\" type \"rows\" from 4 to 5\n",
      u"protection in \"S\" protect 2\n",
      u"sort \"S\"\"A1:A3\" ()  count 3 into new_order  (1,2)\n",
      u"sort \"S\"\"A1:A3\" ()  count 3 into new_order  (1,2,1)\n",
      u"sort \"S\"\"A1:A3\" ()  count 3 into new_order  (1,2,3)\n",
      u"sort \"S\"\"A1:A3\" ()  count 4 into new_order  (0,1,2,3)\n",
      u"sort \"S\"\"A1:A3\" (idx 3 fbar \"\" xf_idx 0)  count 0 into new_order  ()\n",
      u"insert_chart type 19 sheet \"S\" range \"A1\" chart_title \"\" x_axis_title \"\" y_axis_title \"\" "
      u"series_direction_is_row 0 series_titles ()\n",
      u"edit_chart sheet_holder \"S\" chart_idx -1 type 0 sheet \"S\" range \"A1\" chart_title \"\" x_axis_title \"\" "
      u"y_axis_title \"\" series_direction_is_row 0 series_titles ()\n",
      u"edit_chart sheet_holder \"S\" chart_idx 0 chart_group 8 type 0 sheet \"S\" range \"A1\" chart_title \"\" "
      u"x_axis_title \"\" y_axis_title \"\" series_direction_is_row 0 series_titles ()\n",
      u"edit_chart sheet_holder \"S\" chart_idx 0 chart_group -2 type 0 sheet \"S\" range \"A1\" chart_title \"\" "
      u"x_axis_title \"\" y_axis_title \"\" series_direction_is_row 0 series_titles ()\n",
  };
  for (const char16_t* text : cases) {
    SCOPED_TRACE(Narrow(text));
    // No next position is asked for, so these reads also run with a null next. A line that is read
    // but cannot be written gives "<write failed>", which still fails the comparison.
    EXPECT_EQ(u"refused", Reread(text));
  }
}

// Reads each line once to count its allocations, then reads it again that many times, refusing a
// different allocation each time. The lines carry several lists and texts, so that a failure also
// strikes when part of the record is already built.
TEST(JournalReader, EveryAllocationOfALineFailedInTurn) {
  const char16_t* lines[] = {
      u"paste_cut  from \"S\" \"A1:B1\" (idx 0 fbar \"1\" xf_idx 15, idx 1 fbar \"2\" xf_idx 15) into \"T\" \"B1\" "
      u"(idx 0 fbar \"x\" xf_idx 0) saved (col 0 row 1 sheet \"U\" fbar \"=S!A1\", col 1 row 1 sheet \"U\" fbar "
      u"\"=S!B1\")(1, 2, 3, 4, 5)(0, 0)\n",
      u"format_cells in \"'Q1 data'!A1:B2\" from xf_index (15, -1, -1, -1) to (number_format \"0\", font \"A\", "
      u"font \"B\")\n",
      u"insert_chart type 1 sheet \"S\" range \"A1:B3\" chart_title \"T\" x_axis_title \"X\" y_axis_title \"Y\" "
      u"series_direction_is_row 0 series_titles (\"a\",\"b\",\"c\",\"d\",\"e\")\n",
      u"sort \"S\"\"A1:A5\" (idx 0 fbar \"3\" xf_idx 15)  count 5 into new_order  (4,3,2,1,0)\n",
  };
  for (const char16_t* line : lines) {
    SCOPED_TRACE(Narrow(line));
    Journal journal(line);
    const size_t live = journal.mem.live;
    // The allocation count is a running total, so the cost of one read is the difference between
    // two readings of it.
    const size_t before = journal.mem.allocations;
    log_cmd cmd;
    ASSERT_EQ(NO_ERROR, xls_read_log(journal.log, 0, &cmd, nullptr));
    const size_t needed = journal.mem.allocations - before;
    xls_log_free_cmd(journal.log, &cmd);
    // Guards the loop below: with a count near zero it would pass while testing next to nothing.
    EXPECT_GT(needed, 5u);
    for (size_t k = 0; k < needed; ++k) {
      // Worked out afresh in each pass, since earlier reads have moved the total on. With 40
      // allocations made and k at 2 it is 42, which refuses the third allocation of this read.
      journal.mem.refuse_at = journal.mem.allocations + k;
      EXPECT_EQ(generalErrUnknownError, xls_read_log(journal.log, 0, &cmd, nullptr)) << "allocation " << k;
      // Nothing frees the record after a failed read, so the reader itself must have released the
      // parts it had built.
      EXPECT_EQ(live, journal.mem.live) << "allocation " << k;
      // No count reaches SIZE_MAX, so this lifts the refusal before the next pass and before the
      // journal closes.
      journal.mem.refuse_at = SIZE_MAX;
    }
  }
}

// The write is aimed at position 0, where a valid record would replace the existing line.
// Unchanged text therefore shows that the kind is checked before the file is touched.
TEST(JournalWriter, RefusesAKindOutsideTheTable) {
  Journal journal(u"open_file name \"a\" checksum 0\n");
  const std::u16string before = journal.Text();
  log_cmd cmd;
  std::memset(&cmd, 0, sizeof cmd);
  cmd.kind = lc_kind_count;
  EXPECT_EQ(generalErrInvalidParameter, xls_write_log(journal.log, 0, &cmd));
  EXPECT_EQ(before, journal.Text());
  // The same bad record succeeds with a null log: writing without a journal does nothing and
  // reports no error, whatever the record holds.
  EXPECT_EQ(NO_ERROR, xls_write_log(nullptr, 0, &cmd));
}

TEST(JournalWriter, WritingInsideDropsWhatFollowsAndEachLineIsInTheFile) {
  Journal journal;
  log_cmd cmd;
  std::memset(&cmd, 0, sizeof cmd);
  cmd.kind = lc_undo;
  cmd.undo.count = 1;
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(NO_ERROR, xls_write_log(journal.log, journal.End(), &cmd));
    // The line is in the file itself, not only in the cache.
    EXPECT_EQ(std::u16string(u"undo\n").size() * 2 * (k + 1), journal.file.bytes.size());
  }
  cmd.undo.count = 7;
  // Byte 10 is the start of the second line, as "undo\n" is five characters of two bytes. The
  // second and third lines both go, and the file ends at 24 bytes: 10 kept and 14 for "undo 7\n".
  ASSERT_EQ(NO_ERROR, xls_write_log(journal.log, 10, &cmd));
  EXPECT_EQ(u"undo\nundo 7\n", journal.Text());
  EXPECT_EQ(journal.file.bytes.size(), journal.End());
  // A write that fails leaves at most part of its line behind the last good one.
  journal.file.fail_writes_after = 0;
  // The error must come from this very call, not from a later write or from closing the log.
  EXPECT_NE(NO_ERROR, xls_write_log(journal.log, journal.End(), &cmd));
  // Lifted before the journal leaves scope, because its destructor closes the log over this file.
  journal.file.fail_writes_after = -1;
}

}  // namespace
