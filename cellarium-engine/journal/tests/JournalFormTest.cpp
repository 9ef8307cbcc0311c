/*
 * Pins the text form of journal commands: a table pairs an expected line with a function that
 * fills the matching record, and three tests draw on it. One writes the records and compares the
 * text, one reads each line back and writes the result into a second journal, and one compares
 * single operands with their sources. The operand storage must outlive the filled record, which
 * only points into it. Memory counts taken before and after reading show that releasing a record
 * gives back what the reader allocated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "JournalTestSupport.h"

namespace {

using journal_test::Journal;
using journal_test::U16;

// Storage for the texts and lists the records below point at.
struct Operands {
  std::u16string path = u"/home/user/MyDocs/a \"b\".xls";
  std::u16string sheet = u"Sheet1";
  std::u16string other = u"Sheet2";
  std::u16string data = u"Q1 data";
  std::u16string sales = u"Sales";
  std::u16string empty = u"";
  std::u16string one = u"1";
  std::u16string formula = u"=A1";
  std::u16string hello = u"hello";
  std::u16string old_text = u"old";
  std::u16string note = u"note";
  std::u16string title = u"T";
  std::u16string a = u"a";
  std::u16string b = u"b";
  std::u16string font = u"Arial";
  // Nine characters: q, quote, b, backslash, n, LF, r, CR, x. A literal backslash followed by n
  // stands next to a real LF, so an escape that mixes up the two changes the text.
  std::u16string escaped = u"q\"b\\n\nr\rx";
  std::u16string cross = u"=Sheet1!A1";
  int32_t size_array[1] = {2340};
  int32_t xfs[4] = {15, -1, -1, -1};
  int32_t one_xf[1] = {15};
  int32_t row_xfs[10] = {15, -1, -1, -1, -1, -1, -1, -1, -1, 16};
  int32_t saved[2] = {0, 1};
  int32_t order[3] = {1, 2, 0};
  int32_t formats[2] = {1, 2};
  int32_t zeros[2] = {0, 0};
  log_fbar_xf_cell cleared[2];
  log_fbar_xf_cell captured[2];
  log_fbar_apos_sheet_cell foreign[1];
  uint16_t* titles[2];
  // The entries point into the strings of this same object, so a copy of Operands would still
  // refer to the original's strings. Pass it by reference, as the fill functions do.
  Operands() {
    cleared[0] = {0, U16(one), 0};
    cleared[1] = {3, U16(formula), 0};
    captured[0] = {0, U16(one), 15};
    captured[1] = {1, U16(formula), 16};
    foreign[0] = {0, 1, U16(other), U16(cross)};
    titles[0] = U16(a);
    titles[1] = U16(b);
  }
};

// Rows come before columns and both count from 0, while the written form counts rows from 1:
// Range(0, 0, 2, 1) is A1:B3.
xls_orange Range(uint16_t r1, uint16_t c1, uint16_t r2, uint16_t c2) { return xls_orange{r1, c1, r2, c2}; }

// The line is given without its closing LF. The fill function expects a zeroed record and sets the
// kind and the operands that matter, so whatever it leaves out stays zero or null.
struct Form {
  const char16_t* line;
  std::function<void(Operands&, log_cmd&)> fill;
};

// Every line form, as the writer must produce it.
const Form kForms[] = {
    {u"open_file name \"/home/user/MyDocs/a \\\"b\\\".xls\" checksum -1",
     [](Operands& o, log_cmd& c) { c.kind = lc_open_file; c.open_file = {U16(o.path), 0xFFFFFFFFu}; }},
    {u"open_file name \"\" checksum 305419896",
     [](Operands& o, log_cmd& c) { c.kind = lc_open_file; c.open_file = {U16(o.empty), 0x12345678u}; }},
    {u"undo", [](Operands&, log_cmd& c) { c.kind = lc_undo; c.undo.count = 1; }},
    {u"undo 3", [](Operands&, log_cmd& c) { c.kind = lc_undo; c.undo.count = 3; }},
    {u"redo_undo", [](Operands&, log_cmd& c) { c.kind = lc_redo_undo; c.undo.count = 1; }},
    {u"redo_undo 2", [](Operands&, log_cmd& c) { c.kind = lc_redo_undo; c.undo.count = 2; }},
    {u"clear_cells sheet \"Sheet1\" range \"A1:B2\" (idx 0 fbar \"1\", idx 3 fbar \"=A1\")",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_clear_cells;
       // An idx counts cells within the range, so idx 3 in the two by two range A1:B2 is its last
       // cell, B2. The third member of the entries does not appear in this line.
       c.clear_cells = {U16(o.sheet), Range(0, 0, 1, 1), {o.cleared, 2}};
     }},
    {u"edit_cell sheet \"Sheet1\" col 2 row 4 from none format 0 to \"hello\"",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_edit_cell;
       // A null old text is written as the bare word none, which keeps it distinct from a quoted
       // text.
       c.edit_cell = {U16(o.sheet), 2, 4, nullptr, 0, U16(o.hello), 5};
     }},
    {u"edit_cell sheet \"Sheet1\" col 0 row 65535 from \"old\" format 164 to \"q\\\"b\\\\n\\nr\rx\"",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_edit_cell;
       // The length 9 counts characters before escaping. Quote, backslash and LF each gain a
       // backslash in the line, LF because a real one would end the line early; CR goes out
       // unchanged.
       c.edit_cell = {U16(o.sheet), 0, 65535, U16(o.old_text), 164, U16(o.escaped), 9};
     }},
    {u"rename_sheet from \"Sheet1\" to \"Sheet2\"",
     [](Operands& o, log_cmd& c) { c.kind = lc_rename_sheet; c.rename_sheet = {U16(o.sheet), U16(o.other)}; }},
    {u"insert_sheet before \"Sheet2\"",
     [](Operands& o, log_cmd& c) { c.kind = lc_insert_sheet; c.insert_sheet.before = U16(o.other); }},
    {u"insert_sheet before \"\"",
     [](Operands& o, log_cmd& c) { c.kind = lc_insert_sheet; c.insert_sheet.before = U16(o.empty); }},
    {u"delete_sheet \"Sheet2\"",
     [](Operands& o, log_cmd& c) { c.kind = lc_delete_sheet; c.delete_sheet.sheet = U16(o.other); }},
    {u"insert_cells into \"Sheet1\" col -1 row 4 count 3",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_insert_cells;
       // The column is -1 because the place is given by the row alone. The zero count_len and the
       // two empty lists leave no trace in an insert_cells line.
       c.cells = {U16(o.sheet), -1, 4, 3, 0, {}, {}};
     }},
    {u"delete_cells from \"Sheet1\" col 2 row -1 count 1 count_len 65536 size_array (2340) values (idx 0 fbar \"1\" "
     u"xf_idx 15, idx 1 fbar \"=A1\" xf_idx 16)",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_delete_cells;
       // Rows run from 0 to 65535, so 65536 is the length of a whole column and one more than 16
       // bits can hold. Unlike clear_cells, the values here carry their xf_idx.
       c.cells = {U16(o.sheet), 2, -1, 1, 65536, {o.size_array, 1}, {o.captured, 2}};
     }},
    {u"fit_col in \"Sheet1\" col 3 from 2340 to 3000",
     [](Operands& o, log_cmd& c) { c.kind = lc_fit_col; c.fit_col = {U16(o.sheet), 3, 2340, 3000}; }},
    {u"change_cell_size in \"Sheet1\" row 4 from 255 to 600 is_hard_size 1",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_change_cell_size;
       // The second member picks the axis word: 0 writes row, and the next form has 1 for col.
       c.change_cell_size = {U16(o.sheet), 0, 4, 255, 600, 1};
     }},
    {u"change_cell_size in \"Sheet1\" col 255 from 2340 to 0 is_hard_size 0",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_change_cell_size;
       c.change_cell_size = {U16(o.sheet), 1, 255, 2340, 0, 0};
     }},
    {u"insert_comment into \"Sheet1\" col 0 row 1 text \"note\" len 4 from_text \"\" had_comment 0",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_insert_comment;
       // The 4 is the length of the new text. With no old comment, from_text is still written, as
       // an empty quoted text, and had_comment is 0.
       c.comment = {U16(o.sheet), 0, 1, U16(o.note), U16(o.empty), 4, 0};
     }},
    {u"delete_comment from \"Sheet1\" col 0 row 1 from_text \"note\"",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_delete_comment;
       // A deletion has no new text, so text is null with length 0, and the line leaves out text,
       // len and had_comment altogether.
       c.comment = {U16(o.sheet), 0, 1, nullptr, U16(o.note), 0, 0};
     }},
    // The old comment's author, written only when it names one.
    {u"insert_comment into \"Sheet1\" col 0 row 1 text \"hello\" len 5 from_text \"note\" had_comment 1 "
     u"from_author \"a\"",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_insert_comment;
       c.comment = {U16(o.sheet), 0, 1, U16(o.hello), U16(o.note), 5, 1, U16(o.a)};
     }},
    {u"delete_comment from \"Sheet1\" col 0 row 1 from_text \"note\" from_author \"a\"",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_delete_comment;
       c.comment = {U16(o.sheet), 0, 1, nullptr, U16(o.note), 0, 0, U16(o.a)};
     }},
    {u"delete_comment from \"Sheet1\" col 0 row 1 from_text \"note\"",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_delete_comment;
       // An empty author must give the same line as a null one, without from_author.
       c.comment = {U16(o.sheet), 0, 1, nullptr, U16(o.note), 0, 0, U16(o.empty)};
     }},
    {u"cut2 from \"Sheet1\" \"A1:B2\"",
     [](Operands& o, log_cmd& c) { c.kind = lc_cut; c.clip = {U16(o.sheet), Range(0, 0, 1, 1)}; }},
    {u"copy2 from \"Sheet1\" \"C:E\"",
     [](Operands& o, log_cmd& c) { c.kind = lc_copy; c.clip = {U16(o.sheet), Range(0, 2, 65535, 4)}; }},
    {u"copy2 from \"Sheet1\" \"3:5\"",
     [](Operands& o, log_cmd& c) { c.kind = lc_copy; c.clip = {U16(o.sheet), Range(2, 0, 4, 255)}; }},
    {u"paste_copy  from \"Sheet1\" \"A1:B1\" (idx 0 fbar \"1\" xf_idx 15, idx 1 fbar \"=A1\" xf_idx 16) into "
     u"\"Sheet2\" \"C3\" ()(1, 2)(0, 0)",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_paste_copy;
       // The members follow the order of the line: source and its values, target and its values,
       // then two number lists. The target had no values, hence the empty parentheses before (1,
       // 2)(0, 0). The last member, the saved foreign cells, is empty and the line has no saved
       // group.
       c.paste = {U16(o.sheet), Range(0, 0, 0, 1), {o.captured, 2}, U16(o.other), Range(2, 2, 2, 2), {},
                  {o.formats, 2}, {o.zeros, 2}, {}};
     }},
    {u"paste_cut  from \"Sheet1\" \"A1\" () into \"Sheet1\" \"B1\" () saved (col 0 row 1 sheet \"Sheet2\" fbar "
     u"\"=Sheet1!A1\")()()",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_paste_cut;
       // Here the last member is filled and its group is written ahead of the two number lists,
       // which are empty and close the line as ()(). The saved cell lies on a third sheet, Sheet2,
       // and its formula refers to Sheet1.
       c.paste = {U16(o.sheet), Range(0, 0, 0, 0), {}, U16(o.sheet), Range(0, 1, 0, 1), {}, {}, {}, {o.foreign, 1}};
     }},
    {u"format_cells in \"'Q1 data'!A1:B2\" from xf_index (15, -1, -1, -1) to (bold)",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_format_cells;
       // The space in the sheet name forces single quotes around it inside the target; Sales in
       // the next form needs none.
       c.format_cells.target = {U16(o.data), Range(0, 0, 1, 1)};
       c.format_cells.xfs = {o.xfs, 4};
       c.format_cells.changes.bold = 1;
     }},
    {u"format_cells in \"Sales!B2:A1\" from xf_index (15, -1, -1, -1) to (number_format \"0.00\", font \"Arial\", "
     u"font_size 240, no_bold, italic, no_underline, cell_color (255, 0, 16), text_color (0, 0, 0), unlocked, "
     u"wordwrap_on, halign_center)",
     [](Operands& o, log_cmd& c) {
       // The writer reads this text after the lambda has returned, so a plain local would leave
       // the record with a dangling pointer.
       static std::u16string number_format = u"0.00";
       c.kind = lc_format_cells;
       // The corners are given in reverse and must stay that way: Range(1, 1, 0, 0) is written as
       // B2:A1, not sorted into A1:B2.
       c.format_cells.target = {U16(o.sales), Range(1, 1, 0, 0)};
       c.format_cells.xfs = {o.xfs, 4};
       auto& f = c.format_cells.changes;
       f.number_format = U16(number_format);
       f.font = U16(o.font);
       f.font_size = 240;
       f.no_bold = f.italic = f.no_underline = f.unlocked = f.wordwrap_on = f.halign_center = 1;
       // The flag decides whether a colour is written, and the bytes only give its value. The
       // middle byte stays 0 from the zeroed record, giving (255, 0, 16), and text_color with no
       // bytes set still writes (0, 0, 0), so black differs from no change.
       f.cell_color = 1;
       f.cell_rgb[0] = 255;
       f.cell_rgb[2] = 16;
       f.text_color = 1;
     }},
    {u"format_cols_rows in \"Sheet1\" 0 dim 0 9 start 2 end 2 from xf_index (15) (15, -1, -1, -1, -1, -1, -1, -1, "
     u"-1, 16) to (font_size 240)",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_format_cols_rows;
       // The second list has ten entries, one for each index of dim 0 to 9, and the first has one,
       // for start 2 to end 2.
       c.format_cols_rows = {U16(o.sheet), 0, 0, 9, 2, 2, {o.one_xf, 1}, {o.row_xfs, 10}, {}};
       c.format_cols_rows.changes.font_size = 240;
     }},
    {u"hide_unhide \"hide\" in \"Sheet1\" type \"row\" from 3 to 4 saved(0, 1)",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_hide_unhide;
       // One number carries both words of the line: 3 gives hide and row, while 0 in the next form
       // gives unhide and col.
       c.hide_unhide = {U16(o.sheet), 3, 3, 4, {o.saved, 2}};
     }},
    {u"hide_unhide \"unhide\" in \"Sheet1\" type \"col\" from 3 to 4 saved(0, 1)",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_hide_unhide;
       c.hide_unhide = {U16(o.sheet), 0, 3, 4, {o.saved, 2}};
     }},
    {u"freeze_unfreeze in \"Sheet1\" type \"row\" from -1 to 2",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_freeze_unfreeze;
       // With both old bounds at -1 the short keyword is used and the old bounds are not written.
       c.freeze = {U16(o.sheet), 1, -1, 2, -1, -1};
     }},
    {u"freeze_unfreeze_range in \"Sheet1\" type \"col\" from_old -1 to_old 2 from 1 to 3",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_freeze_unfreeze;
       // Same kind as the form above, but to_old is 2, so the line takes the freeze_unfreeze_range
       // keyword and carries the old bounds ahead of the new ones.
       c.freeze = {U16(o.sheet), 0, 1, 3, -1, 2};
     }},
    {u"protection in \"Sheet1\" protect 1",
     [](Operands& o, log_cmd& c) { c.kind = lc_protection; c.protection = {U16(o.sheet), 1}; }},
    {u"sort \"Sheet1\"\"A1:B3\" (idx 0 fbar \"1\" xf_idx 15, idx 1 fbar \"=A1\" xf_idx 16)  count 3 into new_order  "
     u"(1,2,0)",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_sort;
       // The spacing is part of the form: nothing between sheet and range, two spaces before count
       // and before the order, and no space after the commas in (1,2,0), unlike the number lists
       // of other commands.
       c.sort = {U16(o.sheet), 3, Range(0, 0, 2, 1), {o.captured, 2}, {o.order, 3}};
     }},
    {u"insert_chart type 1 sheet \"Sheet1\" range \"A1:B3\" chart_title \"T\" x_axis_title \"\" y_axis_title \"\" "
     u"series_direction_is_row 0 series_titles (\"a\",\"b\")",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_insert_chart;
       // The sheet holder is null and the index 0 because an insert_chart line writes neither.
       c.chart = {nullptr, 0, 1, U16(o.sheet), Range(0, 0, 2, 1), U16(o.title), U16(o.empty), U16(o.empty), 0,
                  {o.titles, 2}};
     }},
    {u"edit_chart sheet_holder \"Sheet2\" chart_idx 0 type 2 sheet \"Sheet1\" range \"A1:B3\" chart_title \"\" "
     u"x_axis_title \"\" y_axis_title \"\" series_direction_is_row 1 series_titles ()",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_edit_chart;
       // The final -1 means that no group is named, so chart_group is left out.
       c.chart = {U16(o.other), 0, 2, U16(o.sheet), Range(0, 0, 2, 1), U16(o.empty), U16(o.empty), U16(o.empty), 1,
                  {}, -1};
     }},
    // A combination chart edited through a group it names.
    {u"edit_chart sheet_holder \"Sheet2\" chart_idx 1 chart_group 0 type 14 sheet \"Sheet1\" range \"A1:B3\" "
     u"chart_title \"\" x_axis_title \"\" y_axis_title \"T\" series_direction_is_row 0 series_titles ()",
     [](Operands& o, log_cmd& c) {
       c.kind = lc_edit_chart;
       // Group 0 is a real group and must be written, which is why -1 and not 0 stands for none.
       c.chart = {U16(o.other), 1, 14, U16(o.sheet), Range(0, 0, 2, 1), U16(o.empty), U16(o.empty), U16(o.title), 0,
                  {}, 0};
     }},
};

// Besides comparing each line, this marks the kinds it meets, so a kind added below lc_kind_count
// without a form in the table fails the test.
TEST(JournalWriter, EveryFormAsGolden) {
  bool seen[lc_kind_count] = {};
  for (const Form& form : kForms) {
    Operands operands;
    log_cmd cmd;
    // Clears the pointers, lists and flags that a fill function does not set; the writer would
    // otherwise act on leftover stack contents.
    std::memset(&cmd, 0, sizeof cmd);
    form.fill(operands, cmd);
    seen[cmd.kind] = true;
    SCOPED_TRACE(cmd.kind);
    Journal journal;
    EXPECT_EQ(std::u16string(form.line), journal.Append(cmd));
  }
  for (uint32_t kind = 0; kind < lc_kind_count; ++kind) EXPECT_TRUE(seen[kind]) << "no form of kind " << kind;
}

// Comparing rewritten text instead of records covers the operands that reach the line, without a
// comparison for each kind. Operands that the line leaves out are not checked.
TEST(JournalReader, EveryFormReadsBackToTheSameLine) {
  for (const Form& form : kForms) {
    Operands operands;
    log_cmd cmd;
    std::memset(&cmd, 0, sizeof cmd);
    form.fill(operands, cmd);
    SCOPED_TRACE(std::string(form.line, form.line + std::char_traits<char16_t>::length(form.line)).substr(0, 40));
    Journal journal;
    journal.Append(cmd);
    // Taken after the append, so that the difference at the end comes from reading and releasing
    // alone.
    const size_t live = journal.mem.live;
    log_cmd read;
    uint32_t next = 0;
    ASSERT_EQ(NO_ERROR, xls_read_log(journal.log, 0, &read, &next));
    // The position behind the only line must be the end of the journal, which shows that the
    // reader consumed the line up to and including its LF.
    EXPECT_EQ(journal.End(), next);
    EXPECT_EQ(cmd.kind, read.kind);
    Journal again;
    // The record still owns its texts here, so it has to be written before it is released.
    EXPECT_EQ(std::u16string(form.line), again.Append(read));
    // The texts came from the first journal's memory functions and must go back through the same
    // journal, not through the second one.
    xls_log_free_cmd(journal.log, &read);
    EXPECT_EQ(live, journal.mem.live) << "the record released everything";
  }
}

// Compares operands directly, which catches an error that reader and writer make alike and that a
// rewritten line would hide.
TEST(JournalReader, OperandsComeBackExactly) {
  Operands o;
  Journal journal;
  log_cmd cmd;
  std::memset(&cmd, 0, sizeof cmd);
  kForms[0].fill(o, cmd);
  journal.Append(cmd);
  std::memset(&cmd, 0, sizeof cmd);
  // Forms are picked by index, so an entry inserted earlier in the table shifts 8 to another
  // command and breaks the checks on edit_cell below.
  kForms[8].fill(o, cmd);  // edit_cell with escapes and CR
  // The end before the append is where the second line will start.
  const uint32_t second = journal.End();
  journal.Append(cmd);
  const size_t live = journal.mem.live;
  log_cmd read;
  ASSERT_EQ(NO_ERROR, xls_read_log(journal.log, 0, &read, nullptr));
  // The line spells this checksum as -1, and reading must bring back the full unsigned value.
  EXPECT_EQ(0xFFFFFFFFu, read.open_file.checksum);
  EXPECT_EQ(o.path, std::u16string(reinterpret_cast<char16_t*>(read.open_file.name)));
  xls_log_free_cmd(journal.log, &read);
  ASSERT_EQ(NO_ERROR, xls_read_log(journal.log, second, &read, nullptr));
  EXPECT_EQ(o.escaped, std::u16string(reinterpret_cast<char16_t*>(read.edit_cell.to)));
  // The reader must report the unescaped length, 9, and not the longer length of the text as it
  // stands in the line.
  EXPECT_EQ(9u, read.edit_cell.to_length);
  EXPECT_EQ(o.old_text, std::u16string(reinterpret_cast<char16_t*>(read.edit_cell.from)));
  xls_log_free_cmd(journal.log, &read);
  EXPECT_EQ(live, journal.mem.live);
}

}  // namespace
