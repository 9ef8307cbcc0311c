// Beside LibreOffice: the first view of a few sheets drawn through the cairo canvas and compared,
// loosely, with LibreOffice's print of them (fixtures/make_fixtures.py): column widths and row heights
// within 2 pixels, filled cells filled and text cells inked in both, no grid inside merged ranges. Each
// render and a side-by-side picture are written beside the test's output. Row edges of the
// LibreOffice-written fixture are also checked against python3-xlrd's row heights.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/view/MergedRanges.h"
#include "cellarium-engine/view/tests/CairoSheet.h"
#include "cellarium-engine/view/tests/ViewTestSheet.h"
#include "testsupport/ImageCompare.h"
#include "testsupport/TestSupport.h"

namespace view_test {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr uint32_t kGridGrey = 0xB6B6B6;

std::string FixtureDir() { return officina::test::SourceDir() + "/cellarium-engine/view/tests/fixtures"; }

struct LoLayout {
  std::vector<std::pair<double, double>> columns, rows;
  struct Cell {
    int32_t row, column;
    bool filled, text;
  };
  std::vector<Cell> cells;
  std::vector<cell_rect_t> merges;
};

bool ReadLayout(const std::string& path, LoLayout* out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string kind;
  while (in >> kind) {
    if (kind == "col" || kind == "row") {
      int index = 0;
      double a = 0, b = 0;
      in >> index >> a >> b;
      (kind == "col" ? out->columns : out->rows).emplace_back(a, b);
    } else if (kind == "cell") {
      LoLayout::Cell c{};
      int filled = 0, text = 0;
      in >> c.row >> c.column >> filled >> text;
      c.filled = filled != 0;
      c.text = text != 0;
      out->cells.push_back(c);
    } else if (kind == "merge") {
      cell_rect_t m{};
      in >> m.first_row >> m.first_column >> m.last_row >> m.last_column;
      out->merges.push_back(m);
    }
  }
  return true;
}

// Pixels of the rectangle's interior (one pixel in from each edge) that differ from its most common
// colour, and that colour.
size_t Ink(const Pixels& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* common) {
  std::map<uint32_t, size_t> counts;
  for (int32_t y = std::max(y1 + 1, 0); y < std::min(y2 - 1, p.height); ++y) {
    for (int32_t x = std::max(x1 + 1, 0); x < std::min(x2 - 1, p.width); ++x) ++counts[p.At(x, y)];
  }
  size_t total = 0, most = 0;
  *common = 0xFFFFFF;
  for (const auto& [colour, count] : counts) {
    total += count;
    if (count > most) {
      most = count;
      *common = colour;
    }
  }
  return total - most;
}

struct Compared {
  const char* name;
  bool corpus;
};

TEST(LibreOfficeCompare, FirstViewsBesideLibreOffice) {
  if (SharedFonts() == nullptr) GTEST_SKIP() << "no Liberation faces";
  const Compared sheets[] = {
      {"paint", false}, {"47245_test", true}, {"styles-3563", true}, {"55341_CellStyleBorder", true}};
  const std::string out_dir = officina::test::MakeTempDir();
  size_t compared = 0;
  for (const Compared& c : sheets) {
    const std::string source = c.corpus ? officina::test::CorpusDir() + "/spreadsheet/" + c.name + ".xls"
                                        : FixtureDir() + "/" + c.name + ".xls";
    if (c.corpus && officina::test::CorpusDir().empty()) continue;
    SCOPED_TRACE(c.name);
    LoLayout layout;
    Pixels theirs;
    ASSERT_TRUE(ReadLayout(FixtureDir() + "/lo_" + c.name + ".txt", &layout));
    ASSERT_TRUE(officina::test::ReadPng(FixtureDir() + "/lo_" + c.name + ".png", &theirs));
    Sheet s(source);
    ASSERT_EQ(NO_ERROR, xls_set_active_sheet(s.wb, xls_sheet_handle(s.wb, 0)));
    Pixels ours;
    ASSERT_EQ(NO_ERROR, DrawWithCairo(s.table.get(), kWidth, kHeight, 0, 0, &ours));
    officina::test::WritePng(ours, out_dir + "/" + c.name + ".png");
    officina::test::WriteSideBySide(ours, theirs, out_dir + "/" + c.name + "_beside_libreoffice.png");
    std::vector<int32_t> lefts, rights, tops, bottoms;
    for (uint32_t k = 0; k < layout.columns.size(); ++k) {
      int32_t l = 0, r = 0;
      s.table->state.horizontal_col_pos(k, &l, &r);
      // A column at the sheet's default width is left out: the store takes DEFCOLWIDTH as that many
      // digit widths, where LibreOffice adds a margin of a few points.
      const xls_column_t& column = s.sheet()->columns[k];
      if (column.set != 0 && column.width >= kColumnSmallestWidth) {
        EXPECT_NEAR(layout.columns[k].second - layout.columns[k].first, r - l, 2.0) << "width of column " << k;
      }
      lefts.push_back(l);
      rights.push_back(r);
    }
    for (uint32_t k = 0; k < layout.rows.size(); ++k) {
      int32_t t = 0, b = 0;
      s.table->state.vertical_row_pos(k, &t, &b);
      EXPECT_NEAR(layout.rows[k].second - layout.rows[k].first, b - t, 2.0) << "height of row " << k;
      tops.push_back(t);
      bottoms.push_back(b);
    }
    for (const LoLayout::Cell& cell : layout.cells) {
      // Our pixel (x, y) shows sheet pixel (x + 1, y + 1); LibreOffice's shows (x, y).
      const int32_t x1 = lefts[cell.column] - 1, x2 = rights[cell.column] - 1;
      const int32_t y1 = tops[cell.row] - 1, y2 = bottoms[cell.row] - 1;
      const int32_t lx1 = static_cast<int32_t>(std::lround(layout.columns[cell.column].first));
      const int32_t lx2 = static_cast<int32_t>(std::lround(layout.columns[cell.column].second));
      const int32_t ly1 = static_cast<int32_t>(std::lround(layout.rows[cell.row].first));
      const int32_t ly2 = static_cast<int32_t>(std::lround(layout.rows[cell.row].second));
      if (x2 >= kWidth || y2 >= kHeight || lx2 >= kWidth || ly2 >= kHeight || x2 - x1 < 4 || y2 - y1 < 4) continue;
      bool merged_inside = false;
      for (const cell_rect_t& m : layout.merges) {
        merged_inside |= cell.row >= m.first_row && cell.row <= m.last_row && cell.column >= m.first_column &&
                         cell.column <= m.last_column && (cell.row != m.first_row || cell.column != m.first_column);
      }
      if (merged_inside) continue;
      uint32_t our_common = 0, their_common = 0;
      const size_t our_ink = Ink(ours, x1, y1, x2, y2, &our_common);
      const size_t their_ink = Ink(theirs, lx1, ly1, lx2, ly2, &their_common);
      if (cell.filled) {
        EXPECT_NE(0xFFFFFFu, our_common) << "ours not filled at row " << cell.row << " column " << cell.column;
        EXPECT_NE(0xFFFFFFu, their_common) << "theirs not filled at row " << cell.row << " column " << cell.column;
      }
      if (cell.text) {
        const bool merge_corner = std::any_of(layout.merges.begin(), layout.merges.end(), [&](const cell_rect_t& m) {
          return m.first_row == cell.row && m.first_column == cell.column;
        });
        if (merge_corner) continue;  // the text sits in the middle of the range, maybe outside this cell
        // Where LibreOffice shows the text (it leaves some too narrow cells blank), so do we.
        if (their_ink + (their_common != 0xFFFFFFu ? 1 : 0) == 0) continue;
        EXPECT_GT(our_ink + (our_common != 0xFFFFFFu ? 1 : 0), 0u)
            << "ours not inked at row " << cell.row << " column " << cell.column;
      }
    }
    EXPECT_LE(layout.merges.size(), cel_sheet_merged_ranges(s.sheet()).ranges().count) << "merged ranges read";
    for (const cell_rect_t& m : layout.merges) {
      if (m.last_column >= static_cast<int32_t>(rights.size()) || m.last_row >= static_cast<int32_t>(bottoms.size())) {
        continue;
      }
      // Inside a merged range no line is grid grey: the right edges of all but its last column.
      for (int32_t c = m.first_column; c < m.last_column; ++c) {
        const int32_t x = rights[c] - 1;
        size_t grey = 0;
        for (int32_t y = tops[m.first_row] + 1; y < bottoms[m.last_row] - 2 && y < kHeight && x < kWidth; ++y) {
          grey += ours.At(x, y) == kGridGrey ? 1 : 0;
        }
        EXPECT_EQ(0u, grey) << "grid inside the merge at x " << x;
      }
    }
    ++compared;
  }
  std::printf("beside LibreOffice: %zu sheets compared, pictures in %s\n", compared, out_dir.c_str());
}

TEST(LibreOfficeCompare, RowEdgesMatchXlrdRowHeights) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "no python3-xlrd";
  const std::string path = FixtureDir() + "/paint.xls";
  std::string printed;
  ASSERT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/view/tests/xlrd_rows.py",
                                         {path, "30"}, &printed))
      << printed;
  Sheet s(path);
  s.Attach();
  std::istringstream in(printed);
  uint32_t row = 0, height = 0, top_twips = 0, checked = 0;
  while (in >> row >> height) {
    int32_t top = 0, bottom = 0;
    s.table->state.vertical_row_pos(row, &top, &bottom);
    // Each edge from its own twips position: ⌊⌊t x 72 / 20⌋ / 72⌋.
    EXPECT_EQ(static_cast<int32_t>(top_twips * 72 / 20 / 72), top) << "row " << row;
    EXPECT_EQ(static_cast<int32_t>((top_twips + height) * 72 / 20 / 72), bottom) << "row " << row;
    top_twips += height;
    ++checked;
  }
  EXPECT_EQ(30u, checked);
}

}  // namespace
}  // namespace view_test
