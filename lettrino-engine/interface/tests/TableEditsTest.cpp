// Table structure edits through the C interface on edits.doc (made by make_edit_doc.py: three
// paragraphs, a table of two rows "A1 B1 / A2 B2", "Omega"): rows inserted above and below, rows
// deleted, a tab at the last cell's end, a table inserted and deleted, then every edit undone and
// one redone. After each step the view's pagination equals a fresh one of the edited document, and
// the picture drawn before the step, moved and redrawn by the update commands the step sent, equals
// a full drawing. Drags over the table's cells and rows select whole cells and whole rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/tests/support/PixelShift.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/tests/support/PaginationSnapshot.h"
#include "lettrino-engine/tests/support/ViewLayout.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace tableeditstest {

using officina::test::U16;
using officina::test::Wide;

constexpr char kFontFolder[] = "/usr/share/fonts/truetype/liberation";
constexpr ltn_result kPaginationComplete = wpViewErrPaginationComplete;
constexpr int32_t kWidth = 320;  // the narrow layout's width
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Main text of edits.doc, | for paragraph marks and # for cell and row marks.
const char kOriginal[] = "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|";

// The narrow main-text layout of the view tests (kWidth wide) at the screen's 96 dpi.
ltn_pagination_settings Settings() {
  ltn_pagination_settings settings = testing::NarrowLayoutSettings(1);
  settings.dpi = 96;
  return settings;
}

void RecordCommands(ltn_pagination*, const ltn_update_command* commands, uint32_t count, void* user) {
  auto* seen = static_cast<std::vector<ltn_update_command>*>(user);
  seen->insert(seen->end(), commands, commands + count);
}

class TableEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(std::string(kFontFolder) + "/LiberationSerif-Regular.ttf").good())
      GTEST_SKIP() << "Debian's Liberation fonts are not installed";
    base = officina::test::MakeTempDir();
    setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
    setenv("OFFICINA_FALLBACK_FONT_DIR", kFontFolder, 1);
    ASSERT_EQ(NO_ERROR, ltn_get_file_instance(U16(fontWide = Wide(kFontFolder)), U16(baseWide = Wide(base)), &file));
    ASSERT_EQ(NO_ERROR, ltn_file_register_callback(file, LTN_CALLBACK_UPDATE_COMMANDS,
                                                   reinterpret_cast<ltn_callback>(&RecordCommands), &commands));
    ASSERT_NO_FATAL_FAILURE(Open(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc"));
  }
  // Opens the document and lays it out in a pagination of the view, in a picture high enough.
  void Open(const std::string& path) {
    if (pagination != nullptr) ASSERT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
    ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(path)), nullptr, nullptr, nullptr));
    ASSERT_NO_FATAL_FAILURE(LayOut(&pagination));
    int32_t height = 0;
    ASSERT_EQ(NO_ERROR, ltn_pagination_get_view_height(pagination, LTN_VIEW_MODE_MAIN, &height));
    rows = std::max(700, height + 400);
    commands.clear();
  }
  void TearDown() override {
    if (pagination != nullptr) ltn_release_pagination(&pagination);
    ltn_release_file_instance(&file);
    unsetenv("OFFICINA_WORK_DIR");
  }

  void LayOut(ltn_pagination** out) {
    const ltn_pagination_settings settings = Settings();
    ASSERT_EQ(NO_ERROR, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, out));
    uint32_t progress = 0;
    ltn_result result = NO_ERROR;
    for (int i = 0; i < 1000 && result == NO_ERROR; ++i) result = ltn_pagination_process_chunk(*out, &progress);
    ASSERT_EQ(kPaginationComplete, result);
  }
  IModel* Model() { return EngineOf(file)->GetActionManager()->GetModel(); }
  std::string Text() {
    unsigned end = 0;
    VString text;
    EXPECT_EQ(NO_ERROR, Model()->GetDomainRange(kDomainMain, nullptr, &end));
    EXPECT_EQ(NO_ERROR, Model()->GetText(kDomainMain, 0, end, &text));
    std::string out;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) {
      const unsigned c = text.GetUCharAt(i);
      out += c == 13 ? '|' : c == 7 ? '#' : (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    return out;
  }
  void Select(uint32_t start, uint32_t end) {
    const DSelection range{start, end};
    ASSERT_EQ(NO_ERROR, Model()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &range, kSelectionSourceModel,
                                                                     kNoLimit, kNoLimit));
  }
  void Draw(std::vector<uint32_t>* pixels, const ofc_rect* rect) {
    ASSERT_EQ(NO_ERROR, ltn_pagination_render(pagination, LTN_VIEW_MODE_MAIN, 0, 0, pixels->data(), kWidth, rows, rect));
  }
  // Applies the commands collected since the last call to the picture: shifts move rows (what a
  // shift uncovers shows the background), invalidated rectangles are drawn again.
  void Apply(std::vector<uint32_t>* picture) {
    for (const ltn_update_command& command : commands) {
      ASSERT_EQ(LTN_VIEW_MODE_MAIN, command.view);
      ASSERT_GE(command.rect.height, 0);
      if (command.kind == 0) {
        test::ShiftRows(picture, kWidth, rows, command.rect, command.delta, kWhite);
      } else {
        ofc_rect rect = command.rect;
        rect.height = std::min(rect.height, rows - rect.y);
        if (rect.height > 0) ASSERT_NO_FATAL_FAILURE(Draw(picture, &rect));
      }
    }
    commands.clear();
  }
  // The view's pagination equals a fresh one; the picture brought up to date equals a full drawing.
  void ExpectDrawnAsFresh(std::vector<uint32_t>* picture) {
    int32_t height = 0;
    ASSERT_EQ(NO_ERROR, ltn_pagination_get_view_height(pagination, LTN_VIEW_MODE_MAIN, &height));
    ASSERT_LT(height, rows) << "the document outgrew the picture";
    ltn_pagination* fresh = nullptr;
    ASSERT_NO_FATAL_FAILURE(LayOut(&fresh));
    const testing::Snapshot want = testing::Take(*fresh->pagination), got = testing::Take(*pagination->pagination);
    EXPECT_TRUE(want == got) << testing::Describe(want, 0) << "\n" << testing::Describe(got, 0) << "\n" << Text();
    ASSERT_EQ(NO_ERROR, ltn_release_pagination(&fresh));
    // The selection is drawn, and its changes are not update commands: a caret draws nothing.
    unsigned start = 0, count = 0;
    const DSelection* selections = nullptr;
    ASSERT_EQ(NO_ERROR, Model()->GetSelection(kDomainMain, &count, &selections));
    if (count > 0) start = selections[0].start;
    ASSERT_NO_FATAL_FAILURE(Select(start, start));
    std::string listed;
    for (const ltn_update_command& c : commands)
      listed += " {" + std::to_string(c.kind) + " " + std::to_string(c.delta) + " y" + std::to_string(c.rect.y) + " h" +
                std::to_string(c.rect.height) + "}";
    ASSERT_NO_FATAL_FAILURE(Apply(picture));
    std::vector<uint32_t> whole(picture->size(), 0u);
    ASSERT_NO_FATAL_FAILURE(Draw(&whole, nullptr));
    int differing = 0, firstRow = -1;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (whole[i] == (*picture)[i]) continue;
      if (firstRow < 0) firstRow = static_cast<int>(i / kWidth);
      ++differing;
    }
    EXPECT_EQ(0, differing) << "first differing row " << firstRow << " of a view " << height << " high; commands" << listed;
  }

  std::string base;
  std::u16string baseWide;
  std::u16string fontWide;
  ltn_file* file = nullptr;
  ltn_pagination* pagination = nullptr;
  int32_t rows = 700;  // of the picture
  std::vector<ltn_update_command> commands;
};

TEST_F(TableEdits, EachStructureEditIsLaidOutAndDrawnAsAFreshLayout) {
  ASSERT_EQ(kOriginal, Text());
  struct Step {
    const char* name;
    DSelection selection;
    ltn_result (*edit)(ltn_file*);
    const char* expected;
  };
  const Step steps[] = {
      {"a row above the first", {26, 26}, [](ltn_file* f) { return ltn_file_insert_rows(f, LTN_INSERT_BEFORE); },
       "Alpha one|Beta two|Gamma|###A1#B1##A2#B2##Omega|"},
      {"a row below the last", {39, 39}, [](ltn_file* f) { return ltn_file_insert_rows(f, LTN_INSERT_AFTER); },
       "Alpha one|Beta two|Gamma|###A1#B1##A2#B2#####Omega|"},
      {"the first row deleted", {25, 25}, [](ltn_file* f) { return ltn_file_delete_rows(f); },
       "Alpha one|Beta two|Gamma|A1#B1##A2#B2#####Omega|"},
      {"a tab at the last cell's end adds a row", {40, 40},
       [](ltn_file* f) { return ltn_file_enter_control_character(f, LTN_CONTROL_TAB, false); },
       "Alpha one|Beta two|Gamma|A1#B1##A2#B2########Omega|"},
      {"a table in the second paragraph", {12, 12}, [](ltn_file* f) { return ltn_file_insert_table(f, 2, 3); },
       ""},
      {"that table deleted", {0, 0}, [](ltn_file* f) { return ltn_file_delete_table(f); }, ""},
      {"the document's table deleted", {26, 26}, [](ltn_file* f) { return ltn_file_delete_table(f); }, ""},
  };
  std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * static_cast<size_t>(rows), 0u);
  ASSERT_NO_FATAL_FAILURE(Select(0, 0));
  ASSERT_NO_FATAL_FAILURE(Draw(&picture, nullptr));
  commands.clear();
  std::vector<std::string> texts{Text()};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    DSelection selection = step.selection;
    if (std::string(step.name) == "that table deleted") {
      // Inside the table just inserted: the cell after the second paragraph's split.
      const std::string text = Text();
      selection.start = selection.end = static_cast<uint32_t>(text.find('#')) ;
    }
    ASSERT_NO_FATAL_FAILURE(Select(selection.start, selection.end));
    ASSERT_EQ(NO_ERROR, step.edit(file));
    if (*step.expected != '\0') EXPECT_EQ(step.expected, Text());
    EXPECT_NE(texts.back(), Text()) << "the edit changed nothing";
    texts.push_back(Text());
    EXPECT_FALSE(commands.empty());
    ASSERT_NO_FATAL_FAILURE(ExpectDrawnAsFresh(&picture));
  }
  EXPECT_EQ(std::string::npos, Text().find('#')) << "no table left: " << Text();
  for (size_t undone = texts.size() - 1; undone > 0; --undone) {
    SCOPED_TRACE("undone back to step " + std::to_string(undone - 1));
    ASSERT_EQ(NO_ERROR, ltn_file_undo(file));
    EXPECT_EQ(texts[undone - 1], Text());
    ASSERT_NO_FATAL_FAILURE(ExpectDrawnAsFresh(&picture));
  }
  EXPECT_EQ(kOriginal, Text());
  SCOPED_TRACE("redone");
  ASSERT_EQ(NO_ERROR, ltn_file_redo(file));
  EXPECT_EQ(texts[1], Text());
  ASSERT_NO_FATAL_FAILURE(ExpectDrawnAsFresh(&picture));
}

// Typing and deleting at random places of two corpus documents with tables (merged cells, seven
// narrow columns) through the C interface (a selection, then text or a backspace, as the program
// sends them), then every edit undone: after each step the layout and the picture brought up to
// date equal fresh ones.
TEST_F(TableEdits, CorpusEditsAreDrawnAsAFreshLayout) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  std::mt19937 random(85);
  for (const char* name : {"table-merges.doc", "57603-seven_columns.doc"}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(Open(officina::test::CorpusDir() + "/document/" + name));
    std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * static_cast<size_t>(rows), 0u);
    ASSERT_NO_FATAL_FAILURE(Select(0, 0));
    ASSERT_NO_FATAL_FAILURE(Draw(&picture, nullptr));
    commands.clear();
    int edits = 0;
    std::string log;
    for (int step = 0; step < 10; ++step) {
      const uint32_t length = static_cast<uint32_t>(Text().size());
      const uint32_t at = static_cast<uint32_t>(random() % (length - 1));
      const bool deletion = random() % 3 == 0;
      const uint32_t end = deletion ? std::min<uint32_t>(length - 1, at + 1 + random() % 30) : at;
      // A caret never stands on a row's end mark: nothing is typed there.
      unsigned rowStart = 0, rowEnd = 0;
      wdSmallTAP row;
      if (!deletion && Model()->GetRowFormat(kDomainMain, at, 1, &rowStart, &rowEnd, &row) == NO_ERROR &&
          rowEnd == at + 1)
        continue;
      ASSERT_NO_FATAL_FAILURE(Select(at, end));
      const ltn_result result = deletion ? ltn_file_enter_control_character(file, LTN_CONTROL_BACKSPACE, false)
                                         : ltn_file_enter_text(file, U16(u"typed words\r and "));
      log += " [" + std::to_string(at) + "," + std::to_string(end) + (deletion ? ")" : ") typed");
      if (result != NO_ERROR) {
        log += " refused";
        commands.clear();
        continue;
      }
      ++edits;
      SCOPED_TRACE(log);
      ASSERT_NO_FATAL_FAILURE(ExpectDrawnAsFresh(&picture));
    }
    EXPECT_GE(edits, 6) << log;
    for (int undone = 0; undone < edits; ++undone) {
      SCOPED_TRACE(log + " undone " + std::to_string(undone + 1));
      ASSERT_EQ(NO_ERROR, ltn_file_undo(file));
      ASSERT_NO_FATAL_FAILURE(ExpectDrawnAsFresh(&picture));
    }
  }
}

// Drags through the C interface: by characters inside a cell, whole cells across a row, whole rows
// across rows, and from the text above into the table; whole cells are drawn filled.
TEST_F(TableEdits, DragsSelectAndDrawWholeCellsAndRows) {
  ASSERT_EQ(kOriginal, Text());
  // Just inside the left edge of a character, halfway down its line.
  auto at = [&](uint32_t offset) {
    ofc_rect rects[3] = {};
    uint32_t count = 0;
    EXPECT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, offset, offset + 1,
                                                              rects, &count));
    return DPoint{rects[0].x + 1, rects[0].y + rects[0].height / 2};
  };
  struct Case {
    const char* name;
    uint32_t from, to, start, end;
  };
  // "Gamma" at 19, A1 25, B1 28 (row end 31), A2 32, B2 35 (row end 38), "Omega" 39.
  const Case cases[] = {
      {"inside A1", 25, 26, 25, 26},
      {"A1 into B1: both cells", 26, 29, 25, 31},
      {"A1 into A2: both rows", 26, 33, 25, 39},
      {"B2 back into A1: both rows, backward", 36, 26, 39, 25},
      {"from Gamma into B1: to the row's end", 20, 29, 20, 32},
      {"from B1 back into Gamma", 29, 20, 32, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool changed = false;
    const DPoint from = at(c.from), to = at(c.to);
    ASSERT_EQ(NO_ERROR, ltn_pagination_mouse_down(pagination, LTN_VIEW_MODE_MAIN, LTN_MOUSE_SINGLE_CLICK, from.x, from.y,
                                                  &changed));
    ASSERT_EQ(NO_ERROR, ltn_pagination_mouse_move(pagination, to.x, to.y, &changed));
    ASSERT_EQ(NO_ERROR, ltn_pagination_mouse_up(pagination, to.x, to.y, &changed));
    uint32_t start = 0, end = 0;
    ASSERT_EQ(NO_ERROR, ltn_file_get_selection(file, nullptr, &start, &end, nullptr));
    // The model keeps a selection in document order.
    EXPECT_EQ(std::min(c.start, c.end), start);
    EXPECT_EQ(std::max(c.start, c.end), end);
  }
  // Two whole cells: their rectangles side by side, filled by the selection's colour.
  ASSERT_NO_FATAL_FAILURE(Select(25, 31));
  ofc_rect rects[3] = {};
  uint32_t count = 0;
  ASSERT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, 25, 31, rects, &count));
  ASSERT_GE(count, 1u);
  const ofc_rect cells = rects[count - 1];
  EXPECT_GT(cells.x + cells.width - rects[0].x, at(29).x - at(25).x + 20) << "reaching past B1's text";
  std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * static_cast<size_t>(rows), 0u);
  ASSERT_NO_FATAL_FAILURE(Draw(&picture, nullptr));
  int filled = 0, area = 0;
  for (uint32_t r = 0; r < count; ++r)
    for (int y = rects[r].y + 2; y < rects[r].y + rects[r].height - 2; ++y)
      for (int x = rects[r].x + 2; x < rects[r].x + rects[r].width - 2; ++x, ++area)
        filled += picture[static_cast<size_t>(y) * kWidth + x] != kWhite ? 1 : 0;
  ASSERT_GT(area, 0);
  EXPECT_GT(filled * 10, area * 6) << filled << " of " << area;
}

}  // namespace tableeditstest
}  // namespace lettrino
