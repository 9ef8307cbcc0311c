/*
 * Checks how references are read from text, how they are printed, and that printed ranges read
 * back unchanged. Parse widens a string, runs the parser against a fixed book of five sheets and
 * returns the verdict, the units consumed and the reference together. The tests examine these over
 * a table of texts, then look closer at flags, sizes, sheet prefixes and length limits. References
 * that may carry the name of a sheet not found are released with xls_free_reference.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "cellarium-engine/calc/TextReference.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"

using calc_test::Narrow;
using calc_test::Wide;

namespace {

// Sheets "Sheet1", "Sheet2", "Sheet3", "My Sheet" and "It's", found without case.
int32_t FindSheet(void* /*context*/, const uint16_t* name, uint32_t length) {
  // The position in this list is the sheet index the tests expect, so "It's" is 4. The loop below
  // counts to 5 and has to follow a change of the list.
  static const char* const kSheets[] = {"Sheet1", "Sheet2", "Sheet3", "My Sheet", "It's"};
  for (int32_t i = 0; i < 5; ++i) {
    const std::string s = kSheets[i];
    // Equal lengths are settled first, so the character loop stays within both strings.
    if (s.size() != length) continue;
    bool same = true;
    for (uint32_t k = 0; k < length && same; ++k) same = std::tolower(s[k]) == std::tolower(name[k]);
    if (same) return i;
  }
  return -1;
}

const xls_parser_workbook kBook{nullptr, FindSheet, nullptr, nullptr, nullptr};

struct Parsed {
  bool is_ref;
  int32_t consumed;
  xls_reference ref;
};

// The length -1 has the parser read up to the terminating zero. With a null book no sheet can be
// looked up.
Parsed Parse(const std::string& text, const xls_parser_workbook* book = &kBook) {
  Parsed p{};
  auto w = Wide(text);
  EXPECT_EQ(xls_parse_reference(book, w.data(), -1, &p.consumed, &p.is_ref, &p.ref), 0u);
  return p;
}

TEST(TextReference, RecognisedAndNot) {
  // For a text that is no reference, consumed is 0 unless a sheet prefix was read: "Sheet1!XYZ1"
  // gives 7, the length of "Sheet1!". A reference may end before the text does, as in "A1+B1", but
  // "A1B" and "A1.5" are not taken as A1 with a rest. The grid ends at IV65536, so IW1 and A65537
  // fail.
  const struct {
    const char* text;
    bool is_ref;
    int32_t consumed;
  } cases[] = {
      {"A1", true, 2},         {"$A$1", true, 4},      {"a1", true, 2},        {"IV65536", true, 7},
      {"A1:B2", true, 5},      {"IW1", false, 0},      {"A0", false, 0},       {"A65537", false, 0},
      {"A:C", true, 3},        {"3:5", true, 3},       {"5", false, 0},        {"SUM(", false, 0},
      {"A1B", false, 0},       {"R1C1", false, 0},     {"A1+B1", true, 2},     {"A1:B", false, 0},
      {"A1.5", false, 0},      {"A1_", false, 0},      {"$3:$5", true, 5},     {"#REF!:A1", true, 8},
      {"#REF!A1", true, 7},    {"A1:#REF!", true, 8},  {"Sheet1!A1", true, 9}, {"Sheet9!A1", true, 9},
      {"Sheet1!", false, 7},   {"Sheet1!XYZ1", false, 7}, {"'My Sheet'!A1", true, 13},
      {"Sheet1:Sheet3!A1:B2", true, 19}, {"'Sheet1:Sheet3'!A1", true, 18}, {"'Sheet1':Sheet3!A1", true, 18},
      {"'It''s'!B2", true, 10}, {"A", false, 0},       {"", false, 0},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.is_ref, c.is_ref) << c.text;
    EXPECT_EQ(p.consumed, c.consumed) << c.text;
    xls_free_reference(&p.ref);
  }
}

TEST(TextReference, CellsRangesAndFlags) {
  // Rows and columns are stored from 0, and a $ clears the relative flag of the part it precedes:
  // $B3 is column 1, row 2, with only the row relative.
  Parsed p = Parse("$B3:C$4");
  ASSERT_TRUE(p.is_ref);
  EXPECT_EQ(p.ref.kind, xls_reference_no_sheet);
  EXPECT_EQ(p.ref.first.column, 1);
  EXPECT_EQ(p.ref.first.row, 2);
  EXPECT_EQ(p.ref.first.flags, XLS_REF_ROW_RELATIVE);
  EXPECT_EQ(p.ref.range, 1);
  EXPECT_EQ(p.ref.second.column, 2);
  EXPECT_EQ(p.ref.second.row, 3);
  EXPECT_EQ(p.ref.second.flags, XLS_REF_COLUMN_RELATIVE);
  EXPECT_EQ(cel_num_reference_rows(&p.ref), 2);
  EXPECT_EQ(cel_num_reference_cols(&p.ref), 2);

  // Whole columns are stored with the full row span, 0 to 65535, and whole rows with the full
  // column span, 0 to 255.
  Parsed cols = Parse("A:C");
  EXPECT_EQ(cols.ref.first.row, 0);
  EXPECT_EQ(cols.ref.second.row, 65535);
  EXPECT_EQ(cel_num_reference_rows(&cols.ref), 65536);
  EXPECT_EQ(cel_num_reference_cols(&cols.ref), 3);
  Parsed rows = Parse("3:5");
  EXPECT_EQ(rows.ref.first.column, 0);
  EXPECT_EQ(rows.ref.second.column, 255);
  EXPECT_EQ(rows.ref.first.row, 2);
  EXPECT_EQ(cel_num_reference_cols(&rows.ref), 256);
  Parsed err = Parse("#REF!:A1");
  EXPECT_EQ(cel_num_reference_rows(&err.ref), 0);
  Parsed one = Parse("B7");
  EXPECT_EQ(cel_num_reference_rows(&one.ref), 1);
  EXPECT_EQ(cel_num_reference_cols(nullptr), 0);
  // The C has no row of its own and no first corner to take one from, so its row is 0 and not
  // relative.
  Parsed missing_row = Parse("#REF!:C");
  EXPECT_TRUE(missing_row.is_ref);
  EXPECT_EQ(missing_row.ref.second.row, 0);
  EXPECT_EQ(missing_row.ref.second.flags & XLS_REF_ROW_RELATIVE, 0);
}

TEST(TextReference, SheetPrefixes) {
  Parsed one = Parse("sheet2!A1");
  EXPECT_EQ(one.ref.kind, xls_reference_one_sheet);
  // A sheet that is found is held by index and leaves the name empty.
  EXPECT_EQ(one.ref.first_sheet.name_length, 0);
  EXPECT_EQ(one.ref.first_sheet.sheet_index, 1);
  Parsed quoted = Parse("'It''s'!B2");
  EXPECT_EQ(quoted.ref.first_sheet.sheet_index, 4);
  // Sheets named in reverse are put in book order: indexes 2 and 0 come out as 0 and 2.
  Parsed range = Parse("Sheet3:Sheet1!A1");
  EXPECT_EQ(range.ref.kind, xls_reference_sheet_range);
  EXPECT_EQ(range.ref.first_sheet.sheet_index, 0);
  EXPECT_EQ(range.ref.second_sheet.sheet_index, 2);
  // An unknown sheet still makes a reference. Its name is kept with the doubled apostrophe undone,
  // which leaves 8 units.
  Parsed unknown = Parse("'No''where'!A1");
  EXPECT_TRUE(unknown.is_ref);
  EXPECT_EQ(unknown.ref.first_sheet.name_length, 8);
  EXPECT_EQ(Narrow(unknown.ref.first_sheet.name), "No'where");
  xls_free_reference(&unknown.ref);
  Parsed no_book = Parse("Sheet1!A1", nullptr);
  EXPECT_TRUE(no_book.is_ref);
  EXPECT_EQ(Narrow(no_book.ref.first_sheet.name), "Sheet1");
  xls_free_reference(&no_book.ref);
  Parsed deleted = Parse("#REF!B2");
  EXPECT_EQ(deleted.ref.kind, xls_reference_deleted_sheet);
  Parsed not_ref = Parse("Sheet9!XYZ1");
  EXPECT_FALSE(not_ref.is_ref);
  xls_free_reference(&not_ref.ref);
}

TEST(TextReference, LengthLimitsTheScan) {
  auto w = Wide("A1:B2");
  int32_t consumed = 0;
  bool is_ref = false;
  xls_reference ref{};
  ASSERT_EQ(xls_parse_reference(&kBook, w.data(), 2, &consumed, &is_ref, &ref), 0u);
  EXPECT_TRUE(is_ref);
  EXPECT_EQ(consumed, 2);
  // Four units hold "A1:B", an unfinished range, which is refused and not cut back to A1.
  ASSERT_EQ(xls_parse_reference(&kBook, w.data(), 4, &consumed, &is_ref, &ref), 0u);
  EXPECT_FALSE(is_ref);
  EXPECT_EQ(xls_parse_reference(&kBook, w.data(), 2, nullptr, &is_ref, &ref), generalErrNULLPointer);
}

std::string Range(uint16_t r1, uint8_t c1, uint16_t r2, uint8_t c2) {
  uint16_t text[32] = {};
  const int n = xls_printf_range(text, xls_urange{{r1, c1}, {r2, c2}});
  text[n] = 0;
  return Narrow(text);
}

TEST(TextReference, Printing) {
  uint16_t text[16];
  EXPECT_EQ(xls_printf_apos(text, xls_apos{0, 0}), 2);
  EXPECT_EQ(Narrow(text), "A1");
  xls_printf_apos(text, xls_apos{65535, 255});
  EXPECT_EQ(Narrow(text), "IV65536");
  // The row comes first, and both count from 0: column 26 is the first with two letters.
  xls_printf_apos(text, xls_apos{9, 26});
  EXPECT_EQ(Narrow(text), "AA10");
  EXPECT_EQ(Range(0, 0, 65535, 2), "A:C");
  EXPECT_EQ(Range(2, 0, 4, 255), "3:5");
  EXPECT_EQ(Range(0, 0, 0, 0), "A1");
  // Corners are printed in the order given, not sorted.
  EXPECT_EQ(Range(4, 3, 1, 1), "D5:B2");
  cell_rect_t rect{1, 1, 3, 4};
  EXPECT_EQ(xls_get_sort_range_string(&rect, text), 5);
  EXPECT_EQ(Narrow(text), "B2:E4");
}

TEST(TextReference, PrintedRangesParseBack) {
  for (uint32_t seed = 1; seed < 2000; ++seed) {
    // The product wraps at 32 bits, which scatters the corners yet repeats them on every run. Seed
    // 1 gives row 31153, column 55 and row 48077, column 241, printed as BD31154:IH48078.
    const uint32_t h = seed * 2654435761u;
    const xls_urange range{{static_cast<uint16_t>(h % 65536), static_cast<uint8_t>((h >> 16) % 256)},
                           {static_cast<uint16_t>((h >> 5) % 65536), static_cast<uint8_t>((h >> 21) % 256)}};
    uint16_t text[32] = {};
    text[xls_printf_range(text, range)] = 0;
    Parsed p = Parse(Narrow(text));
    ASSERT_TRUE(p.is_ref) << Narrow(text);
    EXPECT_EQ(p.ref.first.row, range.first.row);
    EXPECT_EQ(p.ref.first.column, range.first.column);
    // Equal corners print as a single cell, so there is no second corner to compare.
    const bool single = range.first.row == range.second.row && range.first.column == range.second.column;
    if (!single) {
      EXPECT_EQ(p.ref.second.row, range.second.row);
      EXPECT_EQ(p.ref.second.column, range.second.column);
    }
  }
}

}  // namespace
