// The drawing context's operations on a recording canvas: the one-pixel mapping, clipping, font
// requests, runs of one script and line feeds.
#include "cellarium-engine/view/tests/ViewTestSheet.h"

namespace view_test {
namespace {

constexpr DRGBValue kRed{0, 255, 0, 0};

struct RectCase {
  const char* name;
  int32_t x, y, width, height;
  bool clipped;
  DRect clip;
  std::vector<std::string> expected;
};

TEST(DrawParams, RectanglesAreMappedAndClipped) {
  const RectCase cases[] = {
      {"corner cut at 0", 0, 0, 10, 10, false, {}, {"Fill{0,0,9,9}255/0/0"}},
      {"clip 2x2", 0, 0, 20, 20, true, {5, 5, 2, 2}, {"Fill{5,5,2,2}255/0/0"}},
      {"width 0", 3, 3, 0, 10, false, {}, {}},
      {"inside", 4, 6, 3, 2, false, {}, {"Fill{3,5,3,2}255/0/0"}},
      {"clip beyond", 1, 1, 5, 5, true, {10, 10, 4, 4}, {}},
  };
  for (const RectCase& c : cases) {
    Sheet s;
    s.Attach(40, 40);
    s.ClearLog();
    s.params.draw_rect(c.x, c.y, c.width, c.height, &kRed, c.clipped ? &c.clip : nullptr);
    EXPECT_EQ(c.expected, s.Lines({"Fill"})) << c.name;
  }
}

TEST(DrawParams, OriginMovesEveryPoint) {
  Sheet s;
  s.Attach(40, 40);
  s.params.set_origin(-10, -5);
  s.ClearLog();
  s.params.draw_rect(12, 7, 4, 4, &kRed, nullptr);
  s.params.draw_line(12, 7, 20, 7, 1, &kRed, nullptr);
  EXPECT_EQ((std::vector<std::string>{"Fill{1,1,4,4}255/0/0", "Line(1,1)(9,1)"}), s.Lines({"Fill", "Line"}));
}

TEST(DrawParams, FontRequests) {
  struct Case {
    uint16_t height, weight, options;
    uint8_t family;
    uint32_t zoom;
    const char* expected;
  };
  const Case cases[] = {
      {200, 400, 0, 2, 150, "Font(Arial,3,300,--,1)"},  // 200 twips at zoom 150
      {200, 401, 2, 1, 100, "Font(Arial,2,200,bi,1)"},  // weight above 400 is bold; bit 1 italic
      {240, 700, 0, 3, 100, "Font(Arial,1,240,b-,1)"},  // modern: fixed pitch
      {200, 400, 0, 4, 100, "Font(Arial,3,200,--,1)"},  // script: sans-serif
      {200, 400, 0, 5, 100, "Font(Arial,4,200,--,1)"},  // decorative
      {200, 400, 0, 9, 100, "Font(Arial,0,200,--,1)"},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.Attach();
    s.table->set_zoom_percentage(c.zoom);
    xls_font_t font = s.wb->fonts[0];
    font.height = c.height;
    font.weight = c.weight;
    font.options = c.options;
    font.family = c.family;
    s.ClearLog();
    ASSERT_EQ(NO_ERROR, s.params.set_font(&s.table->state, &font, IBrmFontManager::kCharSetLatin, nullptr));
    EXPECT_EQ(std::vector<std::string>{c.expected}, s.Lines({"Font"}));
  }
}

TEST(DrawParams, ARunThatDoesNotFitDrawsOneCharacterMore) {
  Sheet s;
  s.Attach();
  const std::vector<uint16_t> text = Utf16("abcdef");  // 6 pixels a letter at 10 points
  uint32_t width = 0;
  s.ClearLog();
  ASSERT_EQ(NO_ERROR, s.params.draw_string_on_canvas(&s.table->state, &s.wb->fonts[0], &kRed, text.data(), 6, 10,
                                                     20, nullptr, 20, &width, false));
  EXPECT_EQ((std::vector<std::string>{"Text(9,19)'abcd'255/0/0"}), s.Lines({"Text"}));
  EXPECT_EQ(20u, width) << "at most the maximum width";
  ASSERT_EQ(NO_ERROR, s.params.draw_string_on_canvas(&s.table->state, &s.wb->fonts[0], &kRed, text.data(), 6, 10,
                                                     20, nullptr, 20, &width, true));
  EXPECT_EQ(36u, width);
}

TEST(DrawParams, TextIsDrawnInRunsOfOneScript) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
    uint32_t width;
  };
  const Case cases[] = {
      {"Latin then CJK",
       "abc\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97",
       {"Font(Arial,0,200,--,1)", "Font(Arial,0,200,--,1)", "Text(9,19)'abc'0/0/0", "Font(Arial,0,200,--,2)",
        "Font(Arial,0,200,--,2)", "Text(27,19)'\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97'0/0/0"},
       48},
      {"line feed takes no room", "ab\ncd",
       {"Font(Arial,0,200,--,1)", "Font(Arial,0,200,--,1)", "Text(9,19)'ab'0/0/0", "Font(Arial,0,200,--,1)",
        "Text(21,19)'cd'0/0/0"},
       24},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.Text(0, 0, c.text);
    s.Attach(200, 50);
    cel_read_cell_scope read;
    ASSERT_EQ(NO_ERROR, read.read(s.sheet(), 0, 0, kReadCell | kReadFont | kReadXf, nullptr));
    const std::vector<uint16_t> text = Utf16(c.text);
    uint32_t width = 0;
    s.ClearLog();
    CELPane& pane = s.table->panes[kMainPane];
    ASSERT_EQ(NO_ERROR, pane.draw_or_calc(read.info, rect_t{0, 0, 200, 40}, nullptr, 10, 20, text.data(),
                                          static_cast<uint32_t>(text.size() - 1), DRGBValue{0, 0, 0, 0}, &width, false));
    EXPECT_EQ(c.expected, s.Lines({"Font", "Text"})) << c.name;
    EXPECT_EQ(c.width, width) << c.name;
  }
}

// Within a render the workbook's fonts stay put: a request the canvas already took is not sent
// again, while a change of script still is. Outside a render every request goes to the canvas.
TEST(DrawParams, ARenderSendsEachFontRequestOnce) {
  Sheet s;
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t column = 0; column < 3; ++column) s.Text(column, row, "abc");
  }
  s.Render(200, 50);
  EXPECT_EQ((std::vector<std::string>{"Font(Arial,0,200,--,1)"}), s.Lines({"Font"}));
  EXPECT_EQ(9u, s.Lines({"Text"}).size());
  s.Text(1, 1, "\xe4\xb8\xad");  // a CJK cell in the middle switches the script and back
  s.Render(200, 50);
  const std::vector<std::string> fonts = s.Lines({"Font"});
  ASSERT_GE(fonts.size(), 3u);
  EXPECT_EQ("Font(Arial,0,200,--,2)", fonts[1]);
  for (size_t k = 1; k < fonts.size(); ++k) EXPECT_NE(fonts[k - 1], fonts[k]) << "request " << k << " repeats";
  s.ClearLog();
  int32_t width = 0, height = 0;
  s.table->get_content_size(cell_t{0, 0}, &width, &height, nullptr);
  s.table->get_content_size(cell_t{0, 0}, &width, &height, nullptr);
  EXPECT_EQ(4u, s.Lines({"Font"}).size()) << "two measures, each selecting its font twice";
}

// The memo keeps what a request asked for, not where its record lies: a record changed between two
// cells (as by a model handing out one record for several fonts) gets a request of its own, while an
// equal request from another record does not.
TEST(DrawParams, TheFontMemoGoesByWhatIsAsked) {
  Sheet s;
  s.Attach();
  xls_font_t font = s.wb->fonts[0];
  s.params.begin_font_memo();
  s.ClearLog();
  ASSERT_EQ(NO_ERROR, s.params.set_font(&s.table->state, &font, IBrmFontManager::kCharSetLatin, nullptr));
  font.weight = 700;
  ASSERT_EQ(NO_ERROR, s.params.set_font(&s.table->state, &font, IBrmFontManager::kCharSetLatin, nullptr));
  const xls_font_t same = font;
  ASSERT_EQ(NO_ERROR, s.params.set_font(&s.table->state, &same, IBrmFontManager::kCharSetLatin, nullptr));
  font.options = 2;
  ASSERT_EQ(NO_ERROR, s.params.set_font(&s.table->state, &font, IBrmFontManager::kCharSetLatin, nullptr));
  s.params.end_font_memo();
  EXPECT_EQ((std::vector<std::string>{"Font(Arial,0,200,--,1)", "Font(Arial,0,200,b-,1)", "Font(Arial,0,200,bi,1)"}),
            s.Lines({"Font"}));
}

TEST(DrawParams, AnEmptyTextLeavesTheWidthAlone) {
  Sheet s;
  s.Text(0, 0, "x");
  s.Attach();
  cel_read_cell_scope read;
  ASSERT_EQ(NO_ERROR, read.read(s.sheet(), 0, 0, kReadCell | kReadFont | kReadXf, nullptr));
  const uint16_t empty[] = {0};
  uint32_t width = 77;
  s.ClearLog();
  EXPECT_EQ(NO_ERROR, s.table->panes[kMainPane].draw_or_calc(read.info, rect_t{0, 0, 100, 20}, nullptr, 0, 0, empty, 0,
                                                             DRGBValue{}, &width, false));
  EXPECT_EQ(77u, width);
  EXPECT_TRUE(s.canvas().log.empty());
}

}  // namespace
}  // namespace view_test
