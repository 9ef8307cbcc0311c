// Cell text on a recording canvas: placement by alignment and by content with its pad, number signs,
// word wrap with its own pad, the row height wrapped text needs, content sizes and underlines. The
// canvas gives a 10-point font ascent 9, descent 2, line height 13 and 6 pixels a Latin letter; the
// pad is then 8. Column A runs 0 to 44 and row 1 0 to 12.
#include "cellarium-engine/view/tests/ViewTestSheet.h"

namespace view_test {
namespace {

std::vector<std::string> TextOf(Sheet& s) { return s.Lines({"Text"}); }

TEST(CellText, PlacementByAlignmentAndContent) {
  struct Case {
    const char* name;
    int kind;  // 0 number, 1 text, 2 boolean
    const char* content;
    uint8_t alignment;
    const char* format;
    std::string expected;
  };
  const Case cases[] = {
      // 1234: 24 pixels. General: 44 - 24 + 2 - 8 = 14; explicit right: 44 - 24 - 8 = 12.
      {"number, general", 0, "1234", 0, nullptr, "Text(13,9)'1234'0/0/0"},
      {"number, right", 0, "1234", 3, nullptr, "Text(11,9)'1234'0/0/0"},
      {"number, left", 0, "1234", 1, nullptr, "Text(7,9)'1234'0/0/0"},
      {"number, text format", 0, "1234", 0, "@", "Text(7,9)'1234'0/0/0"},
      {"number, centre", 0, "1234", 2, nullptr, "Text(9,9)'1234'0/0/0"},  // 44 - (44 + 24) / 2
      {"text, general", 1, "ab", 0, nullptr, "Text(7,9)'ab'0/0/0"},
      {"text, fill", 1, "ab", 4, nullptr, "Text(7,9)'ab'0/0/0"},
      {"boolean, general", 2, "1", 0, nullptr, "Text(9,9)'TRUE'0/0/0"},  // 44 - (44 + 24) / 2 = 10
      // 12345 (30 pixels) in a 30-pixel column: never left of the cell's left edge + 1.
      {"never left of the edge", 0, "12345", 0, nullptr, "Text(0,9)'12345'0/0/0"},
      {"number signs", 0, "123456789012", 0, "0", ""},
      {"red negative", 0, "-5", 0, "0;[Red]-0", "Text(25,9)'-5'255/0/0"},
  };
  for (const Case& c : cases) {
    Sheet s;
    if (c.kind == 0) s.Number(0, 0, std::stod(c.content));
    if (c.kind == 1) s.Text(0, 0, c.content);
    if (c.kind == 2) s.Boolean(0, 0, true);
    if (c.alignment != 0) s.Align(0, 0, c.alignment);
    if (c.format != nullptr) s.NumberFormat(0, 0, c.format);
    if (std::string(c.name) == "never left of the edge") ASSERT_EQ(NO_ERROR, xls_set_col_width(s.sheet(), 0, 600, 1));
    s.Render(100, 20);
    const std::vector<std::string> text = TextOf(s);
    ASSERT_EQ(1u, text.size()) << c.name;
    if (std::string(c.name) == "number signs") {
      EXPECT_NE(std::string::npos, text[0].find("'####")) << text[0];
      EXPECT_EQ(std::string::npos, text[0].find('1')) << text[0];
    } else {
      EXPECT_EQ(c.expected, text[0]) << c.name;
    }
  }
}

TEST(CellText, WordWrap) {
  struct Case {
    const char* name;
    const char* text;
    uint32_t width;  // pixels of room
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // "aaa bbb " is 48 pixels + pad 8 = 56: fits 60; all 66 + 8 does not.
      {"three words", "aaa bbb ccc", 60, {"aaa bbb", "ccc"}},
      {"one long word stays", "abcdefghijklmnop", 40, {"abcdefghijklmnop"}},
      {"two line feeds", "a\n\nb", 60, {"a\n", "b"}},
      {"punctuation stays with its line", "aaa,bbb,ccc", 60, {"aaa,bbb,", "ccc"}},
      {"fits whole", "ab cd", 60, {"ab cd"}},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.Text(0, 0, c.text);
    s.Wrap(0, 0);
    s.Attach();
    cel_read_cell_scope read;
    ASSERT_EQ(NO_ERROR, read.read(s.sheet(), 0, 0, kReadCell | kReadFont | kReadXf, nullptr));
    CELPane& pane = s.table->panes[kMainPane];
    cel_multiline_t ml{};
    ASSERT_EQ(NO_ERROR, pane.cel_multiline_init(&ml, &s.table->state, &read.info, c.width));
    EXPECT_EQ(8u, ml.pad) << "the font's pixel size over 8, at least 8";
    std::vector<std::string> lines;
    BrmResult rc = NO_ERROR;
    while (pane.cel_multiline_next(&ml, &rc) && lines.size() < 10) {
      std::string line;
      for (uint32_t k = ml.line_start; k < ml.position; ++k) line.push_back(static_cast<char>(ml.text[k]));
      lines.push_back(line);
    }
    EXPECT_EQ(NO_ERROR, rc);
    EXPECT_EQ(c.lines, lines) << c.name;
  }
}

TEST(CellText, WrappedLinesAreDrawnTopDown) {
  Sheet s;
  s.Text(0, 0, "aaa bbb ccc");
  s.Wrap(0, 0);
  ASSERT_EQ(NO_ERROR, xls_set_col_width(s.sheet(), 0, 1300, 1));
  ASSERT_EQ(NO_ERROR, xls_set_row_height(s.sheet(), 0, 800, true));
  s.Render(100, 60);
  // Line 1 sits on top + ascent + descent + 1 = 12 less descent 2; line 2 one line height lower.
  EXPECT_EQ((std::vector<std::string>{"Text(7,9)'aaa bbb'0/0/0", "Text(7,22)'ccc'0/0/0"}), TextOf(s));
  const std::vector<std::string> spread = s.Lines({"Fill{" + std::to_string(s.ColumnLeft(1) - 1) + ",0,1"});
  EXPECT_EQ(1u, spread.size()) << "a wrapped cell never spreads: its own right grid line is drawn";
}

TEST(CellText, RowHeightForWordWrap) {
  Sheet s;
  s.Text(0, 0, "aaa bbb ccc ddd eee");  // three lines at 56 to 73 pixels
  s.Wrap(0, 0);
  s.Text(0, 1, "short");
  s.Wrap(0, 1);
  ASSERT_EQ(NO_ERROR, xls_set_col_width(s.sheet(), 0, 1200, 1));
  ASSERT_EQ(NO_ERROR, xls_set_row_height(s.sheet(), 3, 300, true));
  ASSERT_EQ(NO_ERROR, xls_hide_row(s.sheet(), 4, true));
  s.Attach();
  struct Case {
    int32_t row;
    uint32_t twips;
  };
  const Case cases[] = {
      {0, (11 + 2 * 13 + (13 * 107 / 100 - 13)) * 20},  // ascent + descent, two more lines, the leading
      {1, 11 * 107 / 100 * 20},                         // one line: ascent + descent
      {2, 13 * 107 / 100 * 20},                         // no cell: the line height
      {3, 321},                                         // a custom 300 twips
      {4, 0},                                           // hidden
      {-1, 13 * 107 / 100 * 20},                        // the whole column
  };
  for (const Case& c : cases) {
    uint32_t twips = 1;
    ASSERT_EQ(NO_ERROR, s.table->get_row_height_with_wordwrapping(0, c.row, &twips)) << c.row;
    EXPECT_EQ(c.twips, twips) << c.row;
  }
}

TEST(CellText, ContentSize) {
  Sheet s;
  s.Text(0, 0, "abcd");
  s.Number(0, 1, 12);
  s.Text(0, 2, "aaa bbb ccc");
  s.Wrap(0, 2);
  s.Attach();
  struct Case {
    int32_t row, width, height;
  };
  const Case cases[] = {
      {0, 8 + 24, 13},
      {1, 8 + 12, 13},
      {2, 8 + 24 + 16, 0},  // at 44 pixels the widest line is "aaa " plus twice the breaker's pad; plus pad
      {3, 8, 13},
  };
  for (const Case& c : cases) {
    int32_t width = -1, height = -1;
    s.table->get_content_size(cell_t{c.row, 0}, &width, &height, nullptr);
    EXPECT_EQ(c.width, width) << c.row;
    EXPECT_EQ(c.height, height) << c.row;
  }
}

TEST(CellText, UnderlineThickness) {
  struct Case {
    uint16_t height, weight;
    int32_t thickness;
  };
  const Case cases[] = {{200, 400, 1}, {400, 400, 2}, {600, 400, 3}, {400, 700, 2}};
  for (const Case& c : cases) {
    Sheet s;
    s.Text(0, 0, "u");
    xls_format_cell_p change{};
    change.font_height = c.height;
    change.font_weight = c.weight;
    change.font_style = 4;
    change.underline = 1;
    s.Format(0, 0, change);
    ASSERT_EQ(NO_ERROR, xls_set_row_height(s.sheet(), 0, 1000, true));
    s.Render(100, 60);
    const std::vector<std::string> text = TextOf(s);
    ASSERT_EQ(1u, text.size());
    // The line lies thickness below the baseline, thickness high, as long as the text.
    const size_t comma = text[0].find(',');
    const int baseline = std::stoi(text[0].substr(comma + 1));
    const int x = std::stoi(text[0].substr(5));
    const int letter = c.height / 20 * 6 / 10;
    const std::string line = "Fill{" + std::to_string(x) + "," + std::to_string(baseline + c.thickness) + "," +
                             std::to_string(letter) + "," + std::to_string(c.thickness) + "}0/0/0";
    EXPECT_EQ(1u, s.Lines({line}).size()) << c.height << " " << c.weight << " " << line;
  }
}

}  // namespace
}  // namespace view_test
