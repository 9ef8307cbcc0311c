// Cell-format objects: attributes shared or mixed over a selection, empty positions read by their row
// or column format, requests read back before current values, protection by the selection's shape,
// and the changes saved and read back by python3-xlrd with formatting_info.
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using namespace entry_test;

// Drives cell-format objects through one cycle: select cells, build an object from the selection,
// read attributes or record requests on it, then apply it to the workbook. The selection kept in
// the fixture's file is the shared state, so it must be set before an object is built or applied.
// Requests live in the object and reach cells only through cel_set_cell_format, so the tests build
// a fresh object to see what the cells hold. The parameterised tests run on both file formats; the
// last test checks a saved workbook with a separate reader.
constexpr cel_result kMixed = 0x07370014;
// Comes from applying an object on a protected sheet; building the object and recording requests
// on it still succeed there.
constexpr cel_result kNotPermitted = 0x0737171A;

// A cell-format object released on every return.
struct Format {
  // Starts null so the destructor never passes on an indeterminate pointer when a failed assertion
  // leaves the test before an object is built.
  cel_cell_format* object = nullptr;
  ~Format() { cel_release_cell_format(&object); }
};

// Every helper here builds its own object and drops it on return, so a value it reads comes from
// the cells and not from requests pending on another object.
class CellFormat : public NewBookTest {
 protected:
  // Builds an object from the current selection, lets change record requests and applies them.
  void Apply(const std::function<void(cel_cell_format*)>& change) {
    // A fatal assertion inside change returns from that lambda only, so the object is still
    // applied with the requests recorded up to then.
    Format format;
    ASSERT_EQ(0u, cel_get_cell_format(file, &format.object));
    change(format.object);
    ASSERT_EQ(0u, cel_set_cell_format(file, format.object));
  }
  // Hands back the accessor's code so that callers can expect the mixed one. The build step uses
  // EXPECT because ASSERT can't be used in a function that returns a value.
  cel_result Bool(uint32_t kind, uint8_t* value) {
    Format format;
    EXPECT_EQ(0u, cel_get_cell_format(file, &format.object));
    return cel_cell_format_get_boolean_value(format.object, kind, value);
  }
  cel_result Uint(uint32_t kind, uint32_t* value) {
    Format format;
    EXPECT_EQ(0u, cel_get_cell_format(file, &format.object));
    return cel_cell_format_get_uint_value(format.object, kind, value);
  }
};

// The same over a new .xls and its .xlsx twin, by the test's parameter.
class CellFormats : public CellFormat, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // Only the parameterised suite picks its format here; a plain TEST_F on CellFormat keeps the
  // setup it inherits.
  void SetUp() override { Begin(GetParam()); }
};

TEST_P(CellFormats, BoldOverTwoCellsIsMixedUntilSetAndThenApplied) {
  Put(0, 0, "a");
  Put(0, 1, "b");
  Select(0, 0, 0, 0);
  Apply([](cel_cell_format* f) { ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_bold, 1)); });
  // Arguments are column, row, column, row: this is A1:A2, with A1 bold and A2 not.
  Select(0, 0, 0, 1);
  Format format;
  ASSERT_EQ(0u, cel_get_cell_format(file, &format.object));
  // 7 is neither of the two boolean values, so any write by the accessor would show.
  uint8_t bold = 7;
  EXPECT_EQ(kMixed, cel_cell_format_get_boolean_value(format.object, cel_attr_bold, &bold));
  EXPECT_EQ(7, bold) << "a mixed attribute writes nothing";
  // Once requested, bold reads as 1 from the same object that just answered mixed, though no cell
  // has changed yet.
  ASSERT_EQ(0u, cel_cell_format_set_boolean_value(format.object, cel_attr_bold, 1));
  ASSERT_EQ(0u, cel_cell_format_get_boolean_value(format.object, cel_attr_bold, &bold));
  EXPECT_EQ(1, bold);
  ASSERT_EQ(0u, cel_set_cell_format(file, format.object));
  // Cleared so that the 1 expected below has to come from the cells, through the new object Bool
  // builds.
  bold = 0;
  ASSERT_EQ(0u, Bool(cel_attr_bold, &bold));
  EXPECT_EQ(1, bold) << "both cells bold";
}

TEST_P(CellFormats, RequestsReadBackAndReachTheCells) {
  Put(1, 1, "12");
  Select(1, 1, 1, 1);
  Format format;
  ASSERT_EQ(0u, cel_get_cell_format(file, &format.object));
  uint32_t value = 0;
  ASSERT_EQ(0u, cel_cell_format_set_uint_value(format.object, cel_attr_font_size, 12));
  ASSERT_EQ(0u, cel_cell_format_get_uint_value(format.object, cel_attr_font_size, &value));
  EXPECT_EQ(12u, value);
  // The lowest byte is red: 0x000000FF reads back as 255, 0, 0.
  ASSERT_EQ(0u, cel_cell_format_set_rgb_value(format.object, cel_attr_font_colour, 0x000000FF));
  uint8_t rgb[3] = {1, 1, 1};
  ASSERT_EQ(0u, cel_cell_format_get_rgb_value(format.object, cel_attr_font_colour, rgb));
  EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{rgb[0], rgb[1], rgb[2]}));
  // Alignment requests read in the order general, centre, left, right.
  ASSERT_EQ(0u, cel_cell_format_set_uint_value(format.object, cel_attr_horizontal_alignment, 3));
  // With 3 and then 2 requested, 2 is read: centre comes before right in the reading order.
  ASSERT_EQ(0u, cel_cell_format_set_uint_value(format.object, cel_attr_horizontal_alignment, 2));
  ASSERT_EQ(0u, cel_cell_format_get_uint_value(format.object, cel_attr_horizontal_alignment, &value));
  EXPECT_EQ(2u, value);
  // 4 is just past the accepted values 0 to 3. The refusal leaves the earlier requests alone, as
  // the cell still ends up with 2.
  EXPECT_EQ(kInvalid, cel_cell_format_set_uint_value(format.object, cel_attr_horizontal_alignment, 4));
  // On before off: a request is never withdrawn.
  ASSERT_EQ(0u, cel_cell_format_set_boolean_value(format.object, cel_attr_italic, 1));
  // Switching italic off after on succeeds as a call, yet the object goes on reading 1, so a
  // caller who changes their mind needs a new object.
  ASSERT_EQ(0u, cel_cell_format_set_boolean_value(format.object, cel_attr_italic, 0));
  uint8_t italic = 0;
  ASSERT_EQ(0u, cel_cell_format_get_boolean_value(format.object, cel_attr_italic, &italic));
  EXPECT_EQ(1, italic);
  ASSERT_EQ(0u, cel_set_cell_format(file, format.object));

  // The size is given in points and stored in twips, 20 to the point: 12 becomes 240 and reads
  // back as 12.
  ASSERT_EQ(0u, Uint(cel_attr_font_size, &value));
  EXPECT_EQ(12u, value) << "the command received 240 twips";
  // A second object is needed because the first would answer from its own requests, whatever the
  // cells hold.
  Format after;
  ASSERT_EQ(0u, cel_get_cell_format(file, &after.object));
  ASSERT_EQ(0u, cel_cell_format_get_rgb_value(after.object, cel_attr_font_colour, rgb));
  EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{rgb[0], rgb[1], rgb[2]}));
  ASSERT_EQ(0u, cel_cell_format_get_uint_value(after.object, cel_attr_horizontal_alignment, &value));
  EXPECT_EQ(2u, value);
}

TEST_P(CellFormats, StringsAreCopiedLengthLimited) {
  Put(0, 0, "text");
  Select(0, 0, 0, 0);
  const std::u16string name = u"Arial Narrow";
  Apply([&](cel_cell_format* f) {
    ASSERT_EQ(0u, cel_cell_format_set_string_value(f, cel_attr_font_name, U16(name), int32_t(name.size())));
  });
  Format format;
  ASSERT_EQ(0u, cel_get_cell_format(file, &format.object));
  uint16_t buffer[8] = {};
  // On input the capacity counts characters without the terminator, so 5 needs room for six units.
  // On return it holds the full length, 12 for "Arial Narrow", which tells a caller that the text
  // was cut.
  uint16_t capacity = 5;
  ASSERT_EQ(0u, cel_cell_format_get_string_value(format.object, cel_attr_font_name, buffer, &capacity));
  EXPECT_EQ(u"Arial", std::u16string(reinterpret_cast<const char16_t*>(buffer)));
  EXPECT_EQ(12, capacity);
  capacity = 20;
  EXPECT_EQ(kNull, cel_cell_format_get_string_value(format.object, cel_attr_font_name, nullptr, &capacity));
  EXPECT_EQ(kInvalid, cel_cell_format_set_string_value(format.object, cel_attr_font_name, U16(name), -1));
}

TEST_P(CellFormats, TheObjectKeepsItsTextsAfterTheDocumentCloses) {
  Put(0, 0, "1");
  Select(0, 0, 0, 0);
  Format format;
  ASSERT_EQ(0u, cel_get_cell_format(file, &format.object));
  // Closed while the object is still alive: the reads below can only succeed from texts the object
  // holds itself.
  cel_close_file(file);
  uint16_t buffer[64] = {};
  uint16_t capacity = 63;
  ASSERT_EQ(0u, cel_cell_format_get_string_value(format.object, cel_attr_number_format, buffer, &capacity));
  EXPECT_EQ(u"General", std::u16string(reinterpret_cast<const char16_t*>(buffer)));
  // The previous call replaced the capacity with the length of "General", 7, so it has to be set
  // again before the next read.
  capacity = 63;
  ASSERT_EQ(0u, cel_cell_format_get_string_value(format.object, cel_attr_font_name, buffer, &capacity));
  EXPECT_GT(capacity, 0);
}

TEST_P(CellFormats, JustifiedAlignmentIsMixedEvenAlone) {
  Put(0, 0, "j");
  {
    // The engine is called directly here, so the workbook is made current for this block only and
    // the scope ends before the entry points are used again.
    current_wb_scope current(file->workbook);
    xls_format_cell_p change{};
    // The structure starts zeroed and only the alignment is marked as given, so the rest of the
    // cell's format is left out of the change.
    change.alignment_given = 1;
    change.horizontal_alignment = 5;
    xls_sheet_apos at{0, 0, 0};
    ASSERT_EQ(0u, xls_format_cell(file->workbook, &at, &change));
  }
  Select(0, 0, 0, 0);
  uint32_t value = 0;
  // The accessor's values stop at 3 and cannot name alignment 5, so even one cell answers mixed.
  EXPECT_EQ(kMixed, Uint(cel_attr_horizontal_alignment, &value));
}

TEST_P(CellFormats, KindsOutsideAnAccessorsSetAreRefused) {
  Select(0, 0, 0, 0);
  Format format;
  ASSERT_EQ(0u, cel_get_cell_format(file, &format.object));
  cel_cell_format* f = format.object;
  uint8_t byte = 0, rgb[3] = {};
  uint32_t value = 0;
  uint16_t buffer[4] = {}, capacity = 3;
  // Every other argument is valid, so a kInvalid answer can only be about the kind.
  const std::vector<std::pair<std::string, std::function<cel_result(uint32_t)>>> accessors = {
      {"get boolean", [&](uint32_t k) { return cel_cell_format_get_boolean_value(f, k, &byte); }},
      {"set boolean", [&](uint32_t k) { return cel_cell_format_set_boolean_value(f, k, 1); }},
      {"get uint", [&](uint32_t k) { return cel_cell_format_get_uint_value(f, k, &value); }},
      {"set uint", [&](uint32_t k) { return cel_cell_format_set_uint_value(f, k, 1); }},
      {"get rgb", [&](uint32_t k) { return cel_cell_format_get_rgb_value(f, k, rgb); }},
      {"set rgb", [&](uint32_t k) { return cel_cell_format_set_rgb_value(f, k, 0); }},
      {"get string", [&](uint32_t k) { return cel_cell_format_get_string_value(f, k, buffer, &capacity); }},
      {"set string", [&](uint32_t k) { return cel_cell_format_set_string_value(f, k, buffer, 0); }},
  };
  // Lists the kinds each accessor must refuse out of 0 to 11. What remains is 0, 1, 5 and 6 for
  // booleans, 2, 4 and 9 for numbers, 7 and 8 for colours, 3 and 10 for strings. Kind 11 is in
  // every list, being one past the last attribute. A new attribute means changing all eight lists.
  const std::map<std::string, std::vector<uint32_t>> foreign = {
      {"get boolean", {2, 3, 4, 7, 8, 9, 10, 11}}, {"set boolean", {2, 3, 4, 7, 8, 9, 10, 11}},
      {"get uint", {0, 1, 3, 5, 6, 7, 8, 10, 11}},  {"set uint", {0, 1, 3, 5, 6, 7, 8, 10, 11}},
      {"get rgb", {0, 1, 2, 3, 4, 5, 6, 9, 10, 11}}, {"set rgb", {0, 1, 2, 3, 4, 5, 6, 9, 10, 11}},
      {"get string", {0, 1, 2, 4, 5, 6, 7, 8, 9, 11}}, {"set string", {0, 1, 2, 4, 5, 6, 7, 8, 9, 11}}};
  for (const auto& accessor : accessors) {
    // at() throws for an accessor without a list, so a misspelt name fails the test instead of
    // checking nothing.
    for (uint32_t kind : foreign.at(accessor.first)) {
      EXPECT_EQ(kInvalid, accessor.second(kind)) << accessor.first << " kind " << kind;
    }
  }
  EXPECT_EQ(kNull, cel_cell_format_get_boolean_value(nullptr, cel_attr_bold, &byte));
  EXPECT_EQ(kNull, cel_cell_format_get_boolean_value(f, cel_attr_bold, nullptr));
  // Releasing through a null address counts as success, unlike the null arguments above.
  EXPECT_EQ(0u, cel_release_cell_format(nullptr));
}

TEST_P(CellFormats, EmptyPositionsReadTheirRowOrColumnFormat) {
  // Column B is formatted before row 5, and the order matters: the row's change then finds B5
  // already bold through its column and gives it both attributes.
  ASSERT_EQ(0u, cel_select_column(file, 1, 1));
  Apply([](cel_cell_format* f) { ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_bold, 1)); });
  ASSERT_EQ(0u, cel_select_row(file, 4, 4));
  Apply([](cel_cell_format* f) { ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_italic, 1)); });
  // Indexes count from zero, column before row. The bold and italic values are compared only where
  // the matching code is 0; beside kMixed they are fillers.
  struct Case {
    int32_t c1, r1, c2, r2;
    cel_result bold_rc;
    uint8_t bold;
    cel_result italic_rc;
    uint8_t italic;
  };
  // In the last case all of B1:B65536 is bold, so bold reads 1, but only B5 is italic, so italic
  // is mixed.
  const std::vector<Case> cases = {
      {1, 100, 1, 100, 0, 1, 0, 0},             // column B's format
      {0, 100, 0, 100, 0, 0, 0, 0},             // the default
      {0, 100, 1, 100, kMixed, 0, 0, 0},        // A and B differ in bold
      {5, 4, 5, 4, 0, 0, 0, 1},                 // row 5's format
      {3, 3, 3, 5, 0, 0, kMixed, 0},            // across row 5
      {1, 4, 1, 4, 0, 1, 0, 1},                // formatting row 5 gave B5 both
      {1, 0, 1, 65535, 0, 1, kMixed, 0},       // the whole of column B meets row 5
  };
  for (const Case& c : cases) {
    Select(c.c1, c.r1, c.c2, c.r2);
    // 9 is no boolean value, so a getter that reports success without writing fails the
    // comparison.
    uint8_t value = 9;
    EXPECT_EQ(c.bold_rc, Bool(cel_attr_bold, &value)) << c.c1 << "," << c.r1;
    if (c.bold_rc == 0) EXPECT_EQ(c.bold, value) << c.c1 << "," << c.r1;
    EXPECT_EQ(c.italic_rc, Bool(cel_attr_italic, &value)) << c.c1 << "," << c.r1;
    if (c.italic_rc == 0) EXPECT_EQ(c.italic, value) << c.c1 << "," << c.r1;
  }
}

// Every attribute's mixed marker over a rectangle equals what reading each position on its own and
// comparing it with the first gives.
TEST_P(CellFormats, ARectangleReadsAsItsCellsOneByOne) {
  // The three cells, one filled cell (C4), one wrapped row (6) and one resized column (D) overlap
  // differently in each rectangle below, mixing stored cells with empty positions.
  Put(0, 0, "1");
  Put(2, 3, "x");
  Put(4, 6, "0.5");
  Select(2, 3, 2, 3);
  Apply([](cel_cell_format* f) { ASSERT_EQ(0u, cel_cell_format_set_rgb_value(f, cel_attr_fill_colour, 0xFF0000)); });
  ASSERT_EQ(0u, cel_select_row(file, 5, 5));
  Apply([](cel_cell_format* f) { ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_wrap_text, 1)); });
  ASSERT_EQ(0u, cel_select_column(file, 3, 3));
  Apply([](cel_cell_format* f) { ASSERT_EQ(0u, cel_cell_format_set_uint_value(f, cel_attr_font_size, 14)); });

  // One attribute's reading: its value, or the mixed marker as -1.
  auto read = [&](uint32_t kind) -> std::vector<int> {
    // Built anew at each call, so the reading follows whatever is selected at that moment.
    Format f;
    EXPECT_EQ(0u, cel_get_cell_format(file, &f.object));
    uint8_t b = 0, rgb[3] = {};
    uint32_t u = 0;
    uint16_t text[64] = {}, capacity = 63;
    cel_result rc = 0;
    if (kind == cel_attr_wrap_text) rc = cel_cell_format_get_boolean_value(f.object, kind, &b);
    if (kind == cel_attr_font_size) rc = cel_cell_format_get_uint_value(f.object, kind, &u);
    if (kind == cel_attr_fill_colour) rc = cel_cell_format_get_rgb_value(f.object, kind, rgb);
    if (kind == cel_attr_number_format) rc = cel_cell_format_get_string_value(f.object, kind, text, &capacity);
    if (rc == kMixed) return {-1};
    // Slots that the kind does not use stay 0, and a text is represented by its length alone. Six
    // elements can never equal the one-element mixed marker.
    return {b, int(u), rgb[0], rgb[1], rgb[2], int(ucs2_len(text))};
  };
  const uint32_t kinds[] = {cel_attr_wrap_text, cel_attr_font_size, cel_attr_fill_colour, cel_attr_number_format};
  // Each rectangle is first column, first row, last column, last row: {3, 0, 3, 9} is D1:D10,
  // which runs down the resized column and crosses the wrapped row.
  const std::vector<std::vector<int32_t>> rects = {{0, 0, 5, 7}, {2, 3, 2, 3}, {3, 0, 3, 9}, {0, 5, 6, 5}, {1, 1, 4, 4},
                                                   {2, 0, 4, 7}, {1, 3, 3, 6}};
  for (const auto& r : rects) {
    for (uint32_t kind : kinds) {
      bool mixed = false;
      Select(r[0], r[1], r[0], r[1]);
      // The top left position is the reference; one position that reads differently is enough to
      // make the whole rectangle mixed.
      const std::vector<int> first = read(kind);
      for (int32_t row = r[1]; row <= r[3]; ++row) {
        for (int32_t column = r[0]; column <= r[2]; ++column) {
          Select(column, row, column, row);
          mixed |= read(kind) != first;
        }
      }
      // The loops leave the last single cell selected, so the rectangle has to be selected again
      // before it is read as a whole.
      Select(r[0], r[1], r[2], r[3]);
      EXPECT_EQ(mixed ? std::vector<int>{-1} : first, read(kind)) << "kind " << kind << " over " << r[0] << "," << r[1];
    }
  }
}

TEST_P(CellFormats, SettingIsRefusedByTheProtectionOfTheSelectionsShape) {
  Put(0, 0, "1");
  ASSERT_EQ(0u, xls_do_protection(file->cmd, true));
  // A protection without options grants none of the three format actions.
  const std::vector<std::function<void()>> shapes = {
      [&] { Select(0, 0, 1, 1); }, [&] { ASSERT_EQ(0u, cel_select_row(file, 0, 1)); },
      [&] { ASSERT_EQ(0u, cel_select_column(file, 0, 1)); }};
  // A range, whole rows and whole columns are tried in turn, since each shape is checked against a
  // permission of its own.
  for (const auto& shape : shapes) {
    shape();
    Format format;
    ASSERT_EQ(0u, cel_get_cell_format(file, &format.object));
    ASSERT_EQ(0u, cel_cell_format_set_boolean_value(format.object, cel_attr_bold, 1));
    // The refusal comes only at this step: building the object and requesting bold have both
    // succeeded under protection.
    EXPECT_EQ(kNotPermitted, cel_set_cell_format(file, format.object));
  }
  EXPECT_EQ(kNull, cel_set_cell_format(file, nullptr));
  // A valid place for the result, so that the null file is the only reason for the refusal.
  cel_cell_format* none = nullptr;
  EXPECT_EQ(kNull, cel_get_cell_format(nullptr, &none));
}

// The changes saved and read back by python3-xlrd with formatting_info.
const char* const kXlrdFormats =
    "import sys, xlrd\n"
    "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
    "s = b.sheet_by_index(0)\n"
    "def rgb(i):\n"
    "    c = b.colour_map.get(i)\n"
    "    return '%d,%d,%d' % c if c else 'none'\n"
    "for r in range(s.nrows):\n"
    "    for c in range(s.ncols):\n"
    "        if s.cell_type(r, c) == xlrd.XL_CELL_EMPTY: continue\n"
    "        x = b.xf_list[s.cell_xf_index(r, c)]\n"
    "        f = b.font_list[x.font_index]\n"
    "        print(r, c, int(f.weight >= 700), int(f.italic), int(f.underline_type != 0), f.name.replace(' ', '_'),\n"
    "              f.height // 20, rgb(f.colour_index), rgb(x.background.pattern_colour_index),\n"
    "              x.alignment.hor_align, int(x.alignment.text_wrapped), int(x.protection.cell_locked),\n"
    "              b.format_map[x.format_key].format_str.replace(' ', '_'))\n";

TEST_F(CellFormat, SavedChangesReadBackByXlrd) {
  Put(0, 0, "plain");
  Put(1, 0, "1234.5");
  Put(0, 1, "styled");
  // A2:B2, where B2 is still empty: its format has to be kept for a value that arrives later.
  Select(0, 1, 1, 1);
  const std::u16string font = u"Courier New", number = u"0.000";
  Apply([&](cel_cell_format* f) {
    ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_bold, 1));
    ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_italic, 1));
    ASSERT_EQ(0u, cel_cell_format_set_uint_value(f, cel_attr_underline, 1));
    ASSERT_EQ(0u, cel_cell_format_set_string_value(f, cel_attr_font_name, U16(font), int32_t(font.size())));
    ASSERT_EQ(0u, cel_cell_format_set_uint_value(f, cel_attr_font_size, 14));
    ASSERT_EQ(0u, cel_cell_format_set_rgb_value(f, cel_attr_font_colour, 0x0000FF));
    // Red is the low byte and green the next, so 0x00FFFF is the yellow that the script prints as
    // 255,255,0.
    ASSERT_EQ(0u, cel_cell_format_set_rgb_value(f, cel_attr_fill_colour, 0x00FFFF));
    ASSERT_EQ(0u, cel_cell_format_set_uint_value(f, cel_attr_horizontal_alignment, 2));
    ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_wrap_text, 1));
    ASSERT_EQ(0u, cel_cell_format_set_boolean_value(f, cel_attr_locked, 0));
    ASSERT_EQ(0u, cel_cell_format_set_string_value(f, cel_attr_number_format, U16(number), int32_t(number.size())));
  });
  // Typed after the formatting, so B2's line below shows that entering a value keeps the format
  // already there.
  Put(1, 1, "2");
  ASSERT_EQ(0u, cel_save_file(file, signature));
  std::string out;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", kXlrdFormats, path}, &out)) << out;
  // Keyed by the text before the second space, the row and column: the line "1 0 1 1 1 ..." is
  // stored under "1 0". The script turns spaces inside names into underscores so that each field
  // stays one word.
  std::map<std::string, std::string> cells;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) cells[line.substr(0, line.find(' ', line.find(' ') + 1))] = line;
  // Checked first because indexing the map with a missing key would insert an empty line and hide
  // the script's output.
  ASSERT_EQ(1u, cells.count("0 0")) << out;
  EXPECT_EQ("0 0 0 0 0 Arial 10 none none 0 0 1 General", cells["0 0"].substr(0, cells["0 0"].size()))
      << "an unformatted cell (font colour automatic)";
  // After row and column come bold, italic, underline, font, points, font colour, fill colour,
  // alignment, wrap, locked and number format. Locked is the one attribute switched off, since an
  // untouched cell prints 1 there.
  EXPECT_EQ("1 0 1 1 1 Courier_New 14 255,0,0 255,255,0 2 1 0 0.000", cells["1 0"]);
  EXPECT_EQ("1 1 1 1 1 Courier_New 14 255,0,0 255,255,0 2 1 0 0.000", cells["1 1"]);
}

// Runs each TEST_P once per format. The xlrd test is a TEST_F on the base class and is not
// repeated by this.
INSTANTIATE_TEST_SUITE_P(BothFormats, CellFormats, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX), FormatName);

}  // namespace
