// The diagnostic formatters: value texts, the name tables, and the hex dump byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/debug/DebugText.h"
#include "cellarium-engine/debug/HexDump.h"
#include "cellarium-engine/debug/RecordDump.h"
#include "cellarium-engine/debug/RecordNames.h"
#include "cellarium-engine/journal/LogCmd.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/view/ViewRect.h"

namespace {

TEST(DebugText, References) {
  struct Case {
    // Both are zero-based, so column 27, row 9 is AB10.
    uint32_t column, row;
    const char* text;
  } cases[] = {{0, 0, "A1"}, {27, 9, "AB10"}, {25, 0, "Z1"}, {26, 65535, "AA65536"}, {255, 1, "IV2"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(c.text, xlsdbg_ref(nullptr, c.column, c.row).z());
    // strcspn stops at the first digit, which leaves the column letters: "AB10" gives "AB".
    EXPECT_EQ(std::string(c.text).substr(0, std::strcspn(c.text, "0123456789")), xlsdbg_col_ref(c.column).z());
  }
  EXPECT_STREQ("x1/y1 -1/2 x2/y2 30/40", xlsdbg_rect(rect_t{-1, 2, 30, 40}).z());
  biff_xf xf{};
  xf.font = 5;
  xf.format = 14;
  // The expected parent is the value above the low four bits, 0x0FF4 >> 4 = 0xFF, and bit 2 (0x4)
  // goes with style_xf. The later 0x0001 has that bit clear and parent 0.
  xf.type_protection = 0x0FF4;
  xf.used = 0x7C;
  EXPECT_STREQ("font 5 number 14 style_xf parent ffh used 7ch", xlsdbg_xf(&xf).z());
  xf.type_protection = 0x0001;
  EXPECT_STREQ("font 5 number 14 cell_xf parent 0h used 7ch", xlsdbg_xf(&xf).z());
}

TEST(DebugText, Values) {
  uint16_t hello[] = {'h', 'i', 0};
  // Entry 0 stays zeroed and must print as the empty value; entry 6 later gets a type without a
  // name, to reach the fallback text.
  xls_basic_value_t values[7] = {};
  values[1].type = XLS_VALUE_INTEGER;
  values[1].integer = -12;
  values[2].type = XLS_VALUE_NUMBER;
  values[2].number = 1.5;
  values[3].type = XLS_VALUE_TEXT;
  values[3].text = hello;
  values[4].type = XLS_VALUE_ERROR;
  values[4].error = BIFF_ERR_DIV0;
  values[5].type = XLS_VALUE_BOOLEAN;
  values[5].boolean = 1;
  values[6].type = 9;
  const char* texts[] = {"bvt_empty",          "bvt_long: -12",    "bvt_double: 1.5",          "bvt_string: 'hi'",
                         "bvt_error: #DIV/0!", "bvt_bool: true",   "unexpected value type 9"};
  for (int k = 0; k < 7; ++k) EXPECT_STREQ(texts[k], xlsdbg_basic_value(&values[k]).z()) << k;
  xls_value_t constant{};
  constant.constant = values[5];
  EXPECT_STREQ("basic: bvt_bool: true", xlsdbg_value(&constant).z());
  xls_value_t formula{};
  formula.kind = XLS_KIND_FORMULA;
  formula.formula.cached = values[2];
  EXPECT_STREQ("vt_expr: cache bvt_double: 1.5", xlsdbg_value(&formula).z());
  // Here the row comes before the column, unlike in the reference cases above: 9, 27 is AB10.
  xls_range_ref_t range{{nullptr, 0, 1, 0, 0}, {nullptr, 9, 27, 0, 0}};
  xls_value_t ranged{};
  ranged.kind = XLS_KIND_RANGE;
  ranged.range = &range;
  EXPECT_STREQ("vt_range B1 to AB10", xlsdbg_value(&ranged).z());
}

TEST(DebugText, NarrowedText) {
  // Each unit 0x4142 narrows to its low byte 0x42, 'B', and the 300 units are cut to 255
  // characters.
  std::vector<uint16_t> long_text(300, 0x4142);
  long_text.push_back(0);
  EXPECT_EQ(std::string(255, 'B'), dbg_ucs2(long_text.data()).z());
  EXPECT_STREQ("<null>", dbg_ucs2(nullptr).z());
  const uint16_t empty[] = {0};
  EXPECT_STREQ("", dbg_ucs2(empty).z());
}

TEST(DebugText, CommandAndChartNames) {
  // These kinds have no name. The empty strings in the table below hold their places, so that a
  // name's index stays equal to its kind.
  const std::set<uint32_t> unnamed = {12, 13, 19};
  const char* named[] = {"lc_open_file", "lc_undo", "lc_redo_undo", "lc_clear_cells", "lc_edit_cell",
                         "lc_rename_sheet", "lc_insert_sheet", "lc_delete_sheet", "lc_insert_cells",
                         "lc_delete_cells", "lc_fit_col", "lc_change_cell_size", "", "", "lc_cut", "lc_copy",
                         "lc_paste_copy", "lc_paste_cut", "lc_format_cells", "", "lc_hide_unhide",
                         "lc_freeze_unfreeze", "lc_protection", "lc_sort", "lc_insert_chart", "lc_edit_chart"};
  // Goes two past the last name, so 26 and 27 check the fallback; the test kind < 26 comes first
  // and keeps the table from being read beyond its end.
  for (uint32_t kind = 0; kind < 28; ++kind) {
    log_cmd command{};
    command.kind = static_cast<log_cmd_type>(kind);
    const std::string expected =
        kind < 26 && unnamed.count(kind) == 0 ? named[kind] : "unknown cmd " + std::to_string(kind);
    EXPECT_EQ(expected, xlsdbg_log_command(&command).z()) << kind;
  }
  // Each chart lookup is tried with a valid value and with one outside its range, negative or too
  // large, which must give the placeholder. Note that the placeholders differ in spelling: some
  // have a space, others an underscore.
  EXPECT_STREQ("CEL_CHART_SERIES_LABEL_ROLE", celdbg_chart_value_role(2).z());
  EXPECT_STREQ("<unknown role>", celdbg_chart_value_role(-1).z());
  EXPECT_STREQ("CEL_CHART_NO_STATE", celdbg_chart_state(11).z());
  EXPECT_STREQ("<unknown state>", celdbg_chart_state(12).z());
  EXPECT_STREQ("CEL_CHART_AI_BUBBLES", celdbg_chart_ai_purpose(3).z());
  EXPECT_STREQ("<unknown_purpose>", celdbg_chart_ai_purpose(4).z());
  EXPECT_STREQ("CEL_CHART_AI_LINKED", celdbg_chart_ai_type(2).z());
  EXPECT_STREQ("<unknown_type>", celdbg_chart_ai_type(255).z());
}

TEST(RecordNames, TheTableIsCompleteAndUnique) {
  uint32_t count = 0;
  const xls_opcode_name* rows = xls_opcode_names(&count);
  ASSERT_EQ(205u, count);
  std::set<std::string> names;
  for (uint32_t k = 0; k < count; ++k) {
    // Strictly ascending numbers also rule out a duplicate number; the set below does the same for
    // names.
    if (k > 0) EXPECT_LT(rows[k - 1].opcode, rows[k].opcode) << rows[k].name;
    EXPECT_TRUE(names.insert(rows[k].name).second) << rows[k].name;
    EXPECT_EQ(0, std::strncmp(rows[k].name, "BIFF_", 5)) << rows[k].name;
    // Looks each number up again, so a row that the lookup cannot reach, or answers with another
    // row's name, fails here.
    EXPECT_STREQ(rows[k].name, xls_opcode_str(rows[k].opcode));
  }
  struct Case {
    uint16_t opcode;
    const char* name;
  } cases[] = {{0x0809, "BIFF_BOF_v8"},         {0x0001, "?"},          {0x0002, "BIFF_INTEGER"},
               {0x1067, "BIFF_CHART_boppopcustom6"}, {0x01C2, "BIFF_UNKNOWN_1C2"}, {0xFFFF, "?"},
               {0x00E5, "BIFF_MERGEDCELLS"}};
  for (const Case& c : cases) EXPECT_STREQ(c.name, xls_opcode_str(c.opcode)) << c.opcode;
  // Each pair takes the last named value and the one after it, so a new name at the end of a table
  // means moving both.
  EXPECT_STREQ("BORDER_SLANTED_DASH_DOT", xls_border_type_str(13));
  EXPECT_STREQ("Border: ?", xls_border_type_str(14));
  EXPECT_STREQ("ALIGN_HOR_DISTRIBUTED", xls_halign_str(7));
  EXPECT_STREQ("halign: ?", xls_halign_str(8));
  EXPECT_STREQ("ALIGN_VERT_DISTRIBUTED", xls_valign_str(4));
  EXPECT_STREQ("valign: ?", xls_valign_str(5));
}

// Runs both modes as a caller would: the first call asks for the size, the second writes into a
// buffer of exactly that many bytes. The checks in between hold for every dump made through it.
std::string Dump(const std::vector<uint8_t>& data, uint32_t offset, uint32_t count, uint32_t indent = 0,
                 const char* first = nullptr, const char* prefix = nullptr) {
  hexdump_params query{nullptr, 0, data.data(), offset, count, indent, first, prefix, nullptr};
  EXPECT_EQ(0u, str_hexdump(&query));
  // The '#' fill means a zero found by strlen was written by the dump and was not there before.
  std::vector<char> out(query.size, '#');
  hexdump_params params{out.data(), query.size, data.data(), offset, count, indent, first, prefix, nullptr};
  const uint32_t written = str_hexdump(&params);
  // Strictly less, because the terminator needs a byte too. Equality with size - 1 is not
  // required: the size assumes full lines, and a short last line leaves some of it unused.
  EXPECT_LT(written, query.size) << "the size query holds the dump";
  EXPECT_EQ(std::strlen(out.data()), written);
  return std::string(out.data(), written);
}

TEST(HexDump, ByteForByte) {
  // 0x25 is '%', which the character column shows as a space. The 13 missing bytes take three
  // spaces each.
  EXPECT_EQ("00: 41 25 42" + std::string(13 * 3, ' ') + " 'A B'\n", Dump({0x41, 0x25, 0x42}, 0, 3));
  std::vector<uint8_t> twenty(24);
  for (uint8_t k = 0; k < 24; ++k) twenty[k] = static_cast<uint8_t>('a' + k);
  // Offset 4 leaves four empty columns of three spaces, and 4 + 1 spaces before the quote put 'e'
  // in its place. The colon before 69 marks column 8.
  const std::string first = "00:" + std::string(12, ' ') + " 65 66 67 68:69 6A 6B 6C 6D 6E 6F 70" +
                            std::string(5, ' ') + "'efghijklmnop'\n";
  // The second line starts at index 16, so it uses the other prefix, number 01 and no leading gap;
  // its eight unused columns come after the bytes.
  const std::string second = "  >01: 71 72 73 74 75 76 77 78" + std::string(8 * 3 + 1, ' ') + "'qrstuvwx'\n";
  EXPECT_EQ("  <" + first + second, Dump(twenty, 4, 20, 2, "<", ">"));
  hexdump_params query{nullptr, 0, twenty.data(), 1, 16, 0, nullptr, nullptr, nullptr};
  str_hexdump(&query);
  // Each line counts 70 characters plus the one-character line end, and the terminator adds 1: 143
  // in all.
  EXPECT_EQ(2u * 71u + 1u, query.size) << "15 bytes on the first line and 1 on the second";
  hexdump_params none{nullptr, 7, twenty.data(), 0, 0, 0, nullptr, nullptr, nullptr};
  EXPECT_EQ(0u, str_hexdump(&none));
  EXPECT_EQ(7u, none.size) << "a count of 0 writes nothing";
}

TEST(HexDump, NeverWritesPastTheBuffer) {
  const std::vector<uint8_t> data(40, 0x30);
  // The whole dump is 74 + 74 + 66 = 214 characters, so every capacity here cuts it, from no room
  // at all to the middle of the second line.
  for (uint32_t capacity : {0u, 1u, 5u, 60u, 100u}) {
    // The eight extra bytes are a guard area. They also keep the pointer non-null at capacity 0,
    // which would otherwise risk turning the call into a size query.
    std::vector<char> out(capacity + 8, '#');
    hexdump_params params{out.data(), capacity, data.data(), 3, 37, 1, "[", "]", "\r\n"};
    const uint32_t written = str_hexdump(&params);
    if (capacity > 0) {
      // Passes only when written is at most capacity - 1.
      EXPECT_EQ(capacity - 1 < written ? capacity - 1 : written, written) << capacity;
      EXPECT_EQ(0, out[written]) << capacity;
    }
    for (uint32_t k = capacity; k < out.size(); ++k) EXPECT_EQ('#', out[k]) << capacity << " at " << k;
  }
}

TEST(RecordDump, AFailedReadMarksTheRecord) {
  // Bytes 2 and 3 start as 3 and 4, a length of 1027, so a result of 0 shows that the failed read
  // cleared them.
  uint8_t buffer[8] = {1, 2, 3, 4};
  EXPECT_EQ(0u, xls_dump_rec_contents(nullptr, nullptr, buffer, 0));
  EXPECT_EQ(0xFF, buffer[0]);
  EXPECT_EQ(0xFF, buffer[1]);
}

}  // namespace
