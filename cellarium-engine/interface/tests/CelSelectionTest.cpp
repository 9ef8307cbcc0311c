// The selection and the active cell's contents: refusals of every entry point, then the selections
// and texts a user sees.
#include <string>

#include "cellarium-engine/interface/tests/EntryTestSupport.h"

namespace {

using namespace entry_test;

// Each test makes a selection through the entry points and reads it back through them, so what is
// checked is the state the engine keeps. The two helpers hold the reading side: one compares the
// corners of the selection, the other fetches the active cell's text. That text has no cell
// argument, so a cell must be selected first.
class Selection : public EntryTest {
 protected:
  // Both references start at -1, which no expected corner uses, so a corner left unwritten fails
  // the comparison. The corners are compared in the order given, not sorted, because the start is
  // the active cell. A failed ASSERT leaves only this helper, and the calling test goes on.
  void ExpectSelection(cel_cell_reference start, cel_cell_reference end, const std::string& what) {
    cel_cell_reference s{-1, -1}, e{-1, -1};
    ASSERT_EQ(0u, cel_get_selection(file, &s, &e)) << what;
    EXPECT_EQ(start.column, s.column) << what;
    EXPECT_EQ(start.row, s.row) << what;
    EXPECT_EQ(end.column, e.column) << what;
    EXPECT_EQ(end.row, e.row) << what;
  }
  // True asks for the displayed value, false for the text as it would be edited. The string is
  // built up to the terminator, so a text must fit in 63 units plus that terminator.
  std::u16string Contents(bool value) {
    uint16_t buffer[64];
    uint16_t capacity = 64;
    const cel_result rc = value ? cel_get_cell_value(file, buffer, &capacity) : cel_get_cell_contents(file, buffer, &capacity);
    EXPECT_EQ(0u, rc);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
  }
};

// Columns run from 0 to 255 and rows from 0 to 65535, so 256 and 65536 are the first values past
// each end. The row with null outs expects 0: leaving both out is allowed. With no document the
// selection calls for areas and cells report kNoDocument, while the row, column and text calls
// report kNull.
TEST_F(Selection, RefusalsLeaveTheSelection) {
  const cel_cell_reference a1 = Ref(0, 0), outside = Ref(256, 0), below = Ref(0, 65536), negative = Ref(-1, 0);
  uint16_t buffer[8];
  uint16_t capacity = 8;
  cel_cell_reference out{};
  // A known selection is needed first, or the comparison after the table would have nothing to
  // hold against.
  ASSERT_EQ(0u, cel_select_cell(file, &a1));
  std::vector<Row> rows = {
      {"get null file", [&] { return cel_get_selection(nullptr, &out, &out); }, kNull},
      {"get no document", [&] { return cel_get_selection(empty, &out, &out); }, kNoDocument},
      {"get null outs", [&] { return cel_get_selection(file, nullptr, nullptr); }, 0},
      {"area null file", [&] { return cel_select_area(nullptr, &a1, &a1); }, kNull},
      {"area null start", [&] { return cel_select_area(file, nullptr, &a1); }, kNull},
      {"area null end", [&] { return cel_select_area(file, &a1, nullptr); }, kNull},
      {"area no document", [&] { return cel_select_area(empty, &a1, &a1); }, kNoDocument},
      {"area column 256", [&] { return cel_select_area(file, &a1, &outside); }, kInvalid},
      {"area row 65536", [&] { return cel_select_area(file, &below, &a1); }, kInvalid},
      {"cell negative", [&] { return cel_select_cell(file, &negative); }, kInvalid},
      {"cell null", [&] { return cel_select_cell(file, nullptr); }, kNull},
      {"cell no document", [&] { return cel_select_cell(empty, &a1); }, kNoDocument},
      {"row null file", [&] { return cel_select_row(nullptr, 0, 1); }, kNull},
      {"row no document", [&] { return cel_select_row(empty, 0, 1); }, kNull},
      {"row 65536", [&] { return cel_select_row(file, 0, 65536); }, kInvalid},
      {"row negative", [&] { return cel_select_row(file, -1, 2); }, kInvalid},
      {"column 256", [&] { return cel_select_column(file, 0, 256); }, kInvalid},
      {"column no document", [&] { return cel_select_column(empty, 0, 1); }, kNull},
      {"contents null file", [&] { return cel_get_cell_contents(nullptr, buffer, &capacity); }, kNull},
      {"contents no document", [&] { return cel_get_cell_contents(empty, buffer, &capacity); }, kNull},
      {"contents null capacity", [&] { return cel_get_cell_contents(file, buffer, nullptr); }, kNull},
      {"value no document", [&] { return cel_get_cell_value(empty, buffer, &capacity); }, kNull},
      {"value null capacity", [&] { return cel_get_cell_value(file, buffer, nullptr); }, kNull},
  };
  RunTable(rows);
  // Several refused areas had one good corner, so this also shows that a call does not apply half
  // of its arguments.
  ExpectSelection(a1, a1, "after the refusals");
}

// Every reference here is valid on a worksheet, so kInvalid can come only from the chart sheet
// being active.
TEST_F(Selection, AChartShownRefusesSelecting) {
  const int32_t chart = AddChartSheet();
  ASSERT_EQ(0u, cel_set_active_sheet(file, chart));
  const cel_cell_reference a1 = Ref(0, 0);
  RunTable({
      {"area", [&] { return cel_select_area(file, &a1, &a1); }, kInvalid},
      {"cell", [&] { return cel_select_cell(file, &a1); }, kInvalid},
      {"row", [&] { return cel_select_row(file, 0, 0); }, kInvalid},
      {"column", [&] { return cel_select_column(file, 0, 0); }, kInvalid},
  });
}

TEST_F(Selection, CornersAndMergedWidening) {
  // References are column then row, counted from 0, so {2, 4} is C5. The merged blocks on the
  // second sheet are B2:C3 and E5:F6. A block that is partly covered pushes out the corner on its
  // side and the direction stays: D4 to C3 touches B2:C3, so the end moves from C3 to B2 while D4
  // remains the start. F6 to D4 already covers E5:F6 and is reported as given.
  struct Case {
    const char* name;
    int32_t sheet;
    cel_cell_reference start, end;          // selected
    cel_cell_reference got_start, got_end;  // as cel_get_selection reports
  } cases[] = {
      {"C5 to A1 keeps C5 active", kData, {2, 4}, {0, 0}, {2, 4}, {0, 0}},
      {"inside B2:C3", kMerged, {2, 2}, {2, 2}, {1, 1}, {2, 2}},
      {"D4 to C3 widens C3 to B2", kMerged, {3, 3}, {2, 2}, {3, 3}, {1, 1}},
      {"A1 to B2 widens to C3", kMerged, {0, 0}, {1, 1}, {0, 0}, {2, 2}},
      {"F6 to D4 holds E5:F6 already", kMerged, {5, 5}, {3, 3}, {5, 5}, {3, 3}},
      {"E5 alone is E5:F6", kMerged, {4, 4}, {4, 4}, {4, 4}, {5, 5}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0u, cel_set_active_sheet(file, c.sheet));
    ASSERT_EQ(0u, cel_select_area(file, &c.start, &c.end)) << c.name;
    ExpectSelection(c.got_start, c.got_end, c.name);
  }
  ASSERT_EQ(0u, cel_set_active_sheet(file, kData));
  // A whole row spans columns 0 to 255 and a whole column rows 0 to 65535. The first argument
  // stays the start even when it is the larger one.
  ASSERT_EQ(0u, cel_select_row(file, 3, 1));
  ExpectSelection(Ref(0, 3), Ref(255, 1), "rows 3 to 1");
  ASSERT_EQ(0u, cel_select_column(file, 4, 2));
  ExpectSelection(Ref(4, 0), Ref(2, 65535), "columns 4 to 2");
}

TEST_F(Selection, ActiveCellTexts) {
  // Contents and value differ in two rows: D2 holds a formula whose result is 3, and D3 holds 1.5
  // shown with two decimals.
  struct Case {
    const char* name;
    cel_cell_reference cell;
    std::u16string contents, value;
  } cases[] = {
      {"number", {0, 0}, u"1", u"1"},
      {"text", {1, 1}, u"x", u"x"},
      {"text of digits", {3, 0}, u"12345", u"12345"},
      {"formula", {3, 1}, u"=A1+B1", u"3"},
      {"number format", {3, 2}, u"1.5", u"1.50"},
      {"empty", {2, 2}, u"", u""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0u, cel_select_cell(file, &c.cell)) << c.name;
    EXPECT_EQ(c.contents, Contents(false)) << c.name;
    EXPECT_EQ(c.value, Contents(true)) << c.name;
  }
}

// The capacity goes in as the room in the buffer and comes back as the full length without the
// terminator, so it must be set again before each call.
TEST_F(Selection, BoundedCopyWithCount) {
  const cel_cell_reference d1 = Ref(3, 0);
  ASSERT_EQ(0u, cel_select_cell(file, &d1));
  // The filler 9 is not a terminator, so the text can end after three characters only if the call
  // wrote the zero itself.
  uint16_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // D1 holds 12345. Room for 4 units gives 123 and the terminator, and the count still comes back
  // as 5, which tells the caller that the copy was cut.
  uint16_t capacity = 4;
  ASSERT_EQ(0u, cel_get_cell_contents(file, buffer, &capacity));
  EXPECT_EQ(u"123", std::u16string(reinterpret_cast<const char16_t*>(buffer)));
  EXPECT_EQ(5, capacity);
  capacity = 0;
  ASSERT_EQ(0u, cel_get_cell_contents(file, nullptr, &capacity));
  EXPECT_EQ(5, capacity) << "a null buffer asks for the length";
  // The earlier copy left a character here, so the filler is put back to make a write visible.
  buffer[0] = 9;
  capacity = 0;
  ASSERT_EQ(0u, cel_get_cell_value(file, buffer, &capacity));
  EXPECT_EQ(5, capacity) << "capacity 0 with a buffer is a length query";
  EXPECT_EQ(9, buffer[0]) << "and writes nothing";
  // C3 is empty: with room in the buffer the call succeeds, reports 0 and still writes the
  // terminator over the filler.
  const cel_cell_reference empty_cell = Ref(2, 2);
  ASSERT_EQ(0u, cel_select_cell(file, &empty_cell));
  capacity = 8;
  ASSERT_EQ(0u, cel_get_cell_contents(file, buffer, &capacity));
  EXPECT_EQ(0, capacity);
  EXPECT_EQ(0, buffer[0]);
}

}  // namespace
