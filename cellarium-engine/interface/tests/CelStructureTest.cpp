// Inserting and deleting rows, columns and sheets through the entry points: refusals in their order,
// protection by bit, the listed sheets rebuilt (the macro sheet between Merged and Frozen is not
// listed), the last sheet kept without an error, and undo refusing every one of them.
#include <string>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"

namespace {

using namespace entry_test;

// An insertion is refused with this code when first plus count runs past the last index: 65535 + 1
// for rows, 100 + 200 for columns.
constexpr cel_result kPushedOff = 0x07371716;
// Undo returns this after the row, column and sheet commands below, since they leave no step
// behind that could be taken back.
constexpr cel_result kCannotUndo = 0x0737171C;

// Each UTF-16 unit is narrowed to one char, so this works only for plain ASCII titles. It stands
// outside the classes because both fixtures in this file use it.
std::string SheetTitle(cel_file* file, int32_t listed) {
  uint16_t buffer[40] = {};
  int32_t length = 0;
  EXPECT_EQ(0u, cel_get_sheet_title(file, listed, buffer, 40, &length));
  std::string out;
  for (const uint16_t* p = buffer; *p; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

// The commands take listed indexes and act on the active sheet, while their effects are checked in
// both numberings. Comparing the joined title strings shows order, names and number of sheets in
// one step, and the undo query shows whether a command left a step behind.
class Structure : public EntryTest {
 protected:
  std::string Title(int32_t listed) { return SheetTitle(file, listed); }
  std::string Titles() {
    int32_t count = 0;
    EXPECT_EQ(0u, cel_get_sheet_count(file, &count));
    std::string out;
    for (int32_t k = 0; k < count; ++k) out += (k ? "," : "") + Title(k);
    return out;
  }
  // The workbook's own sheet names in order, unlisted ones included.
  std::string WorkbookNames() {
    // The loop has no count to go by: it ends at the first index for which the engine gives no
    // handle.
    current_wb_scope scope(file->workbook);
    std::string out;
    for (int32_t k = 0; xls_sheet_handle(file->workbook, k); ++k) {
      out += k ? "," : "";
      for (const uint16_t* p = xls_sheet_name(xls_sheet_handle(file->workbook, k)); *p; ++p) out.push_back(char(*p));
    }
    return out;
  }
  // The index is the workbook's own, so Frozen is 3 and Protected is 4, not the listed 2 and 3.
  int32_t UsedRows(int32_t workbook_index) {
    current_wb_scope scope(file->workbook);
    return static_cast<int32_t>(xls_sheet_row_count(xls_sheet_handle(file->workbook, workbook_index)));
  }
  int32_t MoreToUndo() {
    // The start value -1 keeps a call that wrote nothing from passing as nothing to undo.
    int32_t more = -1;
    EXPECT_EQ(0u, cel_more_to_undo(file, &more));
    return more;
  }
};

// A deletion must end within the sheet: 200 + 57 is 257, one more than the 256 columns, and gives
// kInvalid, while an insertion that runs over has its own code. The huge count is there because 1
// + INT32_MAX does not fit in 32 bits, so the range check must refuse it without relying on that
// sum. Inserting a sheet has no index row, as a large index is accepted.
TEST_F(Structure, Refusals) {
  RunTable({
      {"insert rows null file", [&] { return cel_insert_rows(nullptr, 1, 1); }, kNull},
      {"insert rows no document", [&] { return cel_insert_rows(empty, 1, 1); }, kNull},
      {"insert cols no document", [&] { return cel_insert_cols(empty, 1, 1); }, kNull},
      {"delete rows null file", [&] { return cel_delete_rows(nullptr, 1, 1); }, kNull},
      {"delete cols no document", [&] { return cel_delete_cols(empty, 1, 1); }, kNull},
      {"insert rows first -1", [&] { return cel_insert_rows(file, -1, 1); }, kInvalid},
      {"insert rows first 65536", [&] { return cel_insert_rows(file, 65536, 1); }, kInvalid},
      {"insert cols first 256", [&] { return cel_insert_cols(file, 256, 1); }, kInvalid},
      {"delete cols first -1", [&] { return cel_delete_cols(file, -1, 1); }, kInvalid},
      {"insert rows count 0", [&] { return cel_insert_rows(file, 2, 0); }, kInvalid},
      {"insert cols count -1", [&] { return cel_insert_cols(file, 2, -1); }, kInvalid},
      {"delete rows count 0", [&] { return cel_delete_rows(file, 2, 0); }, kInvalid},
      {"delete rows past the last row", [&] { return cel_delete_rows(file, 65535, 2); }, kInvalid},
      {"delete cols past the last column", [&] { return cel_delete_cols(file, 200, 57); }, kInvalid},
      {"delete rows with a huge count", [&] { return cel_delete_rows(file, 1, INT32_MAX); }, kInvalid},
      {"insert rows pushing past the end", [&] { return cel_insert_rows(file, 65535, 1); }, kPushedOff},
      {"insert cols pushing past the end", [&] { return cel_insert_cols(file, 100, 200); }, kPushedOff},
      {"insert sheet null file", [&] { return cel_insert_sheet(nullptr, 0); }, kNull},
      {"insert sheet no document", [&] { return cel_insert_sheet(empty, 0); }, kNull},
      {"delete sheet null file", [&] { return cel_delete_sheet(nullptr, 0); }, kNull},
      {"delete sheet no document", [&] { return cel_delete_sheet(empty, 0); }, kNull},
      {"delete sheet unlisted", [&] { return cel_delete_sheet(file, 4); }, kInvalid},
      {"delete sheet negative", [&] { return cel_delete_sheet(file, -1); }, kInvalid},
  });
  // Titles and journal are compared after the whole table, so a refused command that still did
  // part of its work shows up here.
  EXPECT_EQ("Data,Merged,Frozen,Protected", Titles());
  EXPECT_EQ(0, MoreToUndo()) << "nothing was journalled";
}

// Some arguments are bad on purpose: first -1 with count 0, and the unlisted sheet 9. Without the
// lock they would give kInvalid, so kLocked shows that the lock is tested before the arguments.
TEST_F(Structure, TheLockComesFirst) {
  {
    current_wb_scope scope(file->workbook);
    // One unsupported cell recorded on the first sheet is enough to lock the commands for the
    // whole workbook, sheet insertion and deletion included.
    const xls_apos_sheet cell{xls_sheet_handle(file->workbook, 0), xls_apos{0, 0}};
    ASSERT_EQ(0u, xls_add_unsupported_cell(file->workbook, &cell));
  }
  RunTable({
      {"insert rows", [&] { return cel_insert_rows(file, -1, 0); }, kLocked},
      {"insert cols", [&] { return cel_insert_cols(file, 1, 1); }, kLocked},
      {"delete rows", [&] { return cel_delete_rows(file, 1, 1); }, kLocked},
      {"delete cols", [&] { return cel_delete_cols(file, 1, 1); }, kLocked},
      {"insert sheet", [&] { return cel_insert_sheet(file, 0); }, kLocked},
      {"delete sheet", [&] { return cel_delete_sheet(file, 9); }, kLocked},
  });
}

TEST_F(Structure, ProtectionByBit) {
  // Row and column commands have no sheet argument, so the protected sheet must be active for its
  // protection to apply.
  ASSERT_EQ(0u, cel_set_active_sheet(file, kProtected));
  RunTable({
      {"insert cols", [&] { return cel_insert_cols(file, 1, 1); }, kNotPermitted},
      {"delete rows", [&] { return cel_delete_rows(file, 1, 1); }, kNotPermitted},
      {"delete cols", [&] { return cel_delete_cols(file, 1, 1); }, kNotPermitted},
  });
  EXPECT_EQ(0, MoreToUndo());
  // The 2 used rows confirm that the refused deletion took nothing away, and they are the base for
  // the count after the insertion.
  EXPECT_EQ(2, UsedRows(4));
  // Inserting rows is granted by the sheet's protection.
  ASSERT_EQ(0u, cel_insert_rows(file, 0, 2));
  // Two rows inserted at the top push the 2 used rows down, so the used range now reaches row 4.
  EXPECT_EQ(4, UsedRows(4));
}

// The used rows trace the edits: 10 + 3 is 13, and 13 - 4 is 9. Between them undo is refused and
// must leave the 13 rows alone.
TEST_F(Structure, RowsAndColumnsCannotBeUndone) {
  EXPECT_EQ(10, UsedRows(3));
  ASSERT_EQ(0u, cel_set_active_sheet(file, kFrozen));
  ASSERT_EQ(0u, cel_insert_rows(file, 2, 3));
  EXPECT_EQ(13, UsedRows(3));
  EXPECT_EQ(0, MoreToUndo());
  EXPECT_EQ(kCannotUndo, cel_undo(file));
  EXPECT_EQ(13, UsedRows(3));
  ASSERT_EQ(0u, cel_delete_rows(file, 0, 4));
  EXPECT_EQ(9, UsedRows(3));
  ASSERT_EQ(0u, cel_insert_cols(file, 0, 1));
  ASSERT_EQ(0u, cel_delete_cols(file, 0, 1));
  EXPECT_EQ(kFrozen, Active());
}

// The new sheet goes directly before the sheet that has the listed index. Index 2 is Frozen, so
// Sheet1 lands between Macro and Frozen in the workbook.
TEST_F(Structure, InsertingSheetsByListedIndex) {
  ASSERT_EQ(0u, cel_insert_sheet(file, 2));
  EXPECT_EQ("Data,Merged,Macro,Sheet1,Frozen,Protected", WorkbookNames()) << "behind the unlisted macro sheet";
  EXPECT_EQ("Data,Merged,Sheet1,Frozen,Protected", Titles());
  EXPECT_EQ(2, Active()) << "the new sheet is active";
  // An index past the end is no error: the sheet is appended.
  ASSERT_EQ(0u, cel_insert_sheet(file, 99));
  EXPECT_EQ("Data,Merged,Sheet1,Frozen,Protected,Sheet2", Titles());
  // As an unsigned number -1 is 4294967295, so it is one more index past the end and also appends.
  ASSERT_EQ(0u, cel_insert_sheet(file, static_cast<uint32_t>(-1)));
  EXPECT_EQ("Data,Merged,Sheet1,Frozen,Protected,Sheet2,Sheet3", Titles());
  // Index 0 puts the sheet in front of all others, and it becomes active there. The default names
  // keep counting up wherever the sheet goes.
  ASSERT_EQ(0u, cel_insert_sheet(file, 0));
  EXPECT_EQ("Sheet4,Data,Merged,Sheet1,Frozen,Protected,Sheet2,Sheet3", Titles());
  EXPECT_EQ(0, Active());
  EXPECT_EQ(kCannotUndo, cel_undo(file));
}

TEST_F(Structure, DeletingSheetsKeepsTheLastOne) {
  ASSERT_EQ(0u, cel_set_active_sheet(file, kMerged));
  ASSERT_EQ(0u, cel_delete_sheet(file, kMerged));
  EXPECT_EQ("Data,Frozen,Protected", Titles());
  // The macro sheet stood directly behind Merged, and it is passed over when the next active sheet
  // is chosen.
  EXPECT_EQ("Frozen", Title(Active())) << "the next worksheet becomes active";
  // The remaining sheets move up after each deletion, so index 0 removes Data first and Frozen
  // second.
  ASSERT_EQ(0u, cel_delete_sheet(file, 0));
  ASSERT_EQ(0u, cel_delete_sheet(file, 0));
  EXPECT_EQ("Protected", Titles());
  // The last worksheet stays; the call still succeeds.
  ASSERT_EQ(0u, cel_delete_sheet(file, 0));
  EXPECT_EQ("Protected", Titles());
  // The macro sheet is still in the workbook but does not count as a worksheet that could remain,
  // so Protected is kept.
  EXPECT_EQ("Macro,Protected", WorkbookNames());
  EXPECT_EQ(0, Active());
  EXPECT_EQ(kCannotUndo, cel_undo(file));
}

// Row 1 and count 1 would be valid on a worksheet. On a chart sheet the command gives
// kNotPermitted, whereas selecting there gives kInvalid.
TEST_F(Structure, ACommandOnAChartSheetIsRefusedByTheStore) {
  ASSERT_EQ(0u, cel_set_active_sheet(file, AddChartSheet()));
  EXPECT_EQ(kNotPermitted, cel_insert_rows(file, 1, 1));
  EXPECT_EQ(0, MoreToUndo());
}

// A new .xls and its .xlsx twin: a sheet inserted and deleted through the entry points, and a
// formula that pointed at it.
class NewBookSheets : public BothFormatsTest {
 protected:
  int32_t Count() {
    int32_t count = 0;
    EXPECT_EQ(0u, cel_get_sheet_count(file, &count));
    return count;
  }
  std::string Title(int32_t listed) { return SheetTitle(file, listed); }
  // Reading a cell selects it on the active sheet, so the caller must activate the right sheet
  // first and must expect the selection to move.
  std::string Shown(int32_t column, int32_t row, bool contents = false) {
    const cel_cell_reference cell{column, row};
    EXPECT_EQ(0u, cel_select_cell(file, &cell));
    uint16_t buffer[64] = {};
    uint16_t capacity = 64;
    EXPECT_EQ(0u, contents ? cel_get_cell_contents(file, buffer, &capacity) : cel_get_cell_value(file, buffer, &capacity));
    // The returned capacity is the length of the text, so the terminator is not needed here. It is
    // the full length even when the copy was cut, so the text must fit in the buffer.
    return std::string(buffer, buffer + capacity);
  }
};

TEST_P(NewBookSheets, DeletingASheetLeavesReferenceErrorsAndKeepsTheLastOne) {
  // The number of sheets in a new book is read rather than assumed. It is also the index of the
  // sheet appended next.
  const int32_t before = Count();
  const std::string first = Title(0);
  ASSERT_EQ(0u, cel_insert_sheet(file, 99));
  ASSERT_EQ(before + 1, Count());
  // The name is put into a formula without quotes, and it is read now because the sheet is gone by
  // the time the results are compared.
  const std::string added = Title(before);
  ASSERT_EQ(0u, cel_set_active_sheet(file, before));
  Put(0, 0, "5");
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  // The added sheet's A1 holds 5, so this cell shows 10. B1 depends on it only indirectly, which
  // lets the test see whether an error travels along the chain.
  Put(0, 0, "=" + added + "!A1*2");
  Put(1, 0, "=A1+1");
  EXPECT_EQ("10", Shown(0, 0));
  ASSERT_EQ(0u, cel_delete_sheet(file, before));
  EXPECT_EQ(before, Count());
  EXPECT_EQ(first, Title(0));
  // The deleted sheet's name turns into #REF! in the formula text while the cell part A1 and the
  // rest of the formula stay.
  EXPECT_EQ("=#REF!A1*2", Shown(0, 0, true));
  EXPECT_EQ("#REF!", Shown(0, 0));
  EXPECT_EQ("#REF!", Shown(1, 0)) << "the cells that depend on it are recalculated";
  // The last sheet stays; the call still succeeds.
  while (Count() > 1) ASSERT_EQ(0u, cel_delete_sheet(file, Count() - 1));
  // The loop above deletes from the end, so the sheet left for this call is the first one and its
  // title can still be compared.
  ASSERT_EQ(0u, cel_delete_sheet(file, 0));
  EXPECT_EQ(1, Count());
  EXPECT_EQ(first, Title(0));
}

// Row and column edits recalculate the formulas that depend on the moved or deleted cells, on the
// edited sheet and on another one.
TEST_P(NewBookSheets, DependentsAreRecalculatedAfterRowAndColumnEdits) {
  // A1:A5 hold 1 to 5, so the sum is 15 and its double 30. Deleting row index 1 removes the 2 and
  // leaves 13 and 26. Two rows inserted inside the range stretch it without adding values.
  // Deleting column A removes the whole range, so every dependent shows #REF!. Columns inserted in
  // front move formulas and range together and change no result.
  struct Case {
    const char* what;
    bool rows, insert;
    int32_t first, count;
    const char* sum;    // the value of B1 where it now stands
    const char* twice;  // C1, its dependent
    const char* other;  // the second sheet's copy of B1
  };
  const Case cases[] = {
      {"a row of the range deleted", true, false, 1, 1, "13", "26", "13"},
      {"rows inserted inside the range", true, true, 2, 2, "15", "30", "15"},
      {"the range's first column deleted", false, false, 0, 1, "#REF!", "#REF!", "#REF!"},
      {"columns inserted before everything", false, true, 0, 2, "15", "30", "15"},
  };
  ASSERT_EQ(0u, cel_insert_sheet(file, 99));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    // This clears what the case before left behind. After the insertion case seven rows are in
    // use, so one value survives in A1, and the next loop overwrites it.
    for (int32_t row = 0; row < 6; ++row) ASSERT_EQ(0u, cel_delete_rows(file, 0, 1));
    for (int32_t row = 0; row < 5; ++row) Put(0, row, std::to_string(row + 1));
    Put(1, 0, "=SUM(A1:A5)");
    Put(2, 0, "=B1*2");
    ASSERT_EQ(0u, cel_set_active_sheet(file, Count() - 1));
    // Written again for every case, because deleting the first row above also removed the cell it
    // refers to.
    Put(0, 0, "=" + Title(0) + "!B1");
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    const cel_result rc = c.rows ? (c.insert ? cel_insert_rows(file, c.first, c.count)
                                             : cel_delete_rows(file, c.first, c.count))
                                 : (c.insert ? cel_insert_cols(file, c.first, c.count)
                                             : cel_delete_cols(file, c.first, c.count));
    ASSERT_EQ(0u, rc);
    // This is where the sum stands after the edit: still column 1 after row edits, 1 + 2 = 3 after
    // two inserted columns, and 0 once the column before it is deleted.
    const int32_t column = c.rows ? 1 : c.insert ? 1 + c.count : 0;
    EXPECT_EQ(c.sum, Shown(column, 0));
    EXPECT_EQ(c.twice, Shown(column + 1, 0));
    // The appended sheet is the last one. Its copy is read after the edit to show that
    // recalculation crosses sheets.
    ASSERT_EQ(0u, cel_set_active_sheet(file, Count() - 1));
    EXPECT_EQ(c.other, Shown(0, 0));
  }
}

// Both formats run the same cases with the same expected texts, so neither may differ in how
// errors or results are shown.
INSTANTIATE_TEST_SUITE_P(BothFormats, NewBookSheets, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX),
                         FormatName);

}  // namespace
