// Caret geometry, hit testing and regions of laid-out fake documents: every caret position's
// point hits back its own offset, and the rectangles of a range hold exactly its characters.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/ViewLayout.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino {
namespace {

using testing::FakeDataProvider;
using testing::LayoutHarness;

ltn_pagination_settings GeometrySettings(int32_t mask) { return testing::NarrowLayoutSettings(static_cast<uint32_t>(mask)); }

struct Geometry {
  // make fills the document before it is laid out.
  Geometry(FakeDataProvider* doc, int32_t mask, const std::function<void(FakeDataProvider*, Geometry*)>& make)
      : doc(doc) {
    k = harness.manager->Metrics().tableTwipsPerPixel;
    make(doc, this);
    EXPECT_EQ(NO_ERROR, pagination.Init(this, doc, nullptr, harness.manager));
    EXPECT_EQ(NO_ERROR, pagination.SetWordWrapLayout(GeometrySettings(mask)));
  }
  BrmResult Run() {
    BrmResult result = NO_ERROR;
    for (int i = 0; i < 200 && result == NO_ERROR; ++i) result = pagination.PaginateNextChunk(nullptr);
    return result;
  }
  wdSmallTAP Cells(int n, int pixels, int mergedCell = -1) const {
    wdSmallTAP row;
    row.itcMac = static_cast<int16_t>(n);
    for (int i = 0; i <= n; ++i) row.rgdxaCenter[i] = static_cast<int16_t>(i * pixels * k);
    if (mergedCell >= 0) row.rgtc[mergedCell].words[0] = 0x20;
    return row;
  }
  CaretLocation Locate(uint32_t mode, uint32_t offset, bool atLineEnd) {
    CaretLocation where;
    EXPECT_EQ(NO_ERROR, pagination.GetLocationOfCharOffset(mode, offset, atLineEnd, &where)) << offset;
    return where;
  }
  SelectionInfo Hit(uint32_t mode, int32_t x, int32_t y, bool afterEnd) {
    SelectionInfo info;
    EXPECT_EQ(NO_ERROR, pagination.GetCharOffsetAtPoint(mode, x, y, afterEnd, &info)) << x << "," << y;
    return info;
  }

  FakeDataProvider* doc;
  LayoutHarness harness;
  DPagination pagination;
  int32_t k = 1;
};

std::string CaretWords(std::mt19937& random, int paragraphs) {
  static const char* const kWords[] = {"a", "caret", "of", "words", "breaking", "where", "lines", "end",
                                       "extraordinarily", "in", "the", "x", "paragraph"};
  std::string text;
  for (int p = 0; p < paragraphs; ++p) {
    const int n = 1 + static_cast<int>(random() % 30);
    for (int w = 0; w < n; ++w) {
      if (w != 0) text += " ";
      text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    text += random() % 7 == 0 ? "\v" : "";
    text += "\r";
  }
  return text;
}

// The offsets a caret can stand at: shown characters of the story.
std::vector<uint32_t> CaretPositions(const FakeDataProvider& doc, DomainType story, Geometry* g) {
  std::vector<uint32_t> out;
  const auto size = static_cast<uint32_t>(doc.StoryText(story).size());
  for (uint32_t o = 0; o < size; ++o) {
    unsigned start = 0, end = 0, kind = 0;
    bool shown = false;
    g->doc->GetDisplayableRange(story, o, &start, &end, &shown, &kind);
    if (shown) out.push_back(o);
  }
  return out;
}

struct CaretDocument {
  const char* name;
  std::function<void(FakeDataProvider*, Geometry*)> make;
  uint32_t mode;
};

std::vector<CaretDocument> CaretDocuments() {
  return {
      {"plain paragraphs that wrap", [](FakeDataProvider* doc, Geometry*) {
         std::mt19937 random(7);
         doc->SetStory(kDomainMain, CaretWords(random, 6));
       }, 0},
      {"hidden runs", [](FakeDataProvider* doc, Geometry*) {
         std::mt19937 random(11);
         doc->SetStory(kDomainMain, CaretWords(random, 5));
         doc->Hide(5, 17);
         doc->Hide(60, 61);
         doc->Hide(120, 190);
       }, 0},
      {"textboxes", [](FakeDataProvider* doc, Geometry*) {
         std::mt19937 random(3);
         std::string boxes;
         for (int box = 0; box < 3; ++box) {
           const std::string content = CaretWords(random, 1 + box);
           const auto start = static_cast<unsigned>(boxes.size());
           boxes += content.substr(0, content.size() - 1);
           doc->AddTextbox(start, static_cast<unsigned>(boxes.size()));
           boxes += "\r";
         }
         doc->SetStory(kDomainTextbox, boxes);
       }, 4},
      {"a table with a vertical merge and a nested table", [](FakeDataProvider* doc, Geometry* g) {
         // "ab", row [3, 11): "x" "yy" "z", row [11, 19): a merged cell, "p p", "q", row [19, 27):
         // a nested row [19, 23) holding "nn", then "t"; then "end".
         doc->SetStory(kDomainMain, std::string("ab\r") + "x\ayy\az\a\a" + "\ap\vp\aq\a\a" + "nn\a\a\at\a\a" + "end\r");
         doc->AddRow(3, 11, 1, g->Cells(3, 90));
         doc->AddRow(11, 19, 1, g->Cells(3, 90, 0));
         doc->AddRow(19, 27, 1, g->Cells(2, 120));
         doc->AddRow(19, 23, 2, g->Cells(1, 60));
       }, 0},
  };
}

// Every caret position's point, with and without the line-end flag, hits back that position.
TEST(CaretGeometry, EveryCaretPositionRoundTrips) {
  for (const CaretDocument& d : CaretDocuments()) {
    SCOPED_TRACE(d.name);
    FakeDataProvider doc("\r");
    Geometry g(&doc, 1 << d.mode, d.make);
    ASSERT_EQ(wpViewErrPaginationComplete, g.Run());
    const DomainType story = d.mode == 4 ? kDomainTextbox : kDomainMain;
    size_t lineEnds = 0;
    CaretLocation previous[2];
    for (uint32_t o : CaretPositions(doc, story, &g)) {
      for (bool atLineEnd : {false, true}) {
        const CaretLocation where = g.Locate(d.mode, o, atLineEnd);
        CaretLocation& before = previous[atLineEnd ? 1 : 0];
        // Two positions at one point (after spaces hanging out of a full line) cannot both be hit.
        const bool samePoint = o > 0 && before.x == where.x && before.lineTop == where.lineTop;
        before = where;
        // A merged cell's text is not shown; a row's end mark is no place a point hits.
        if (samePoint || where.lineHeight <= 0 || where.caretHeight == 0) continue;
        const SelectionInfo hit = g.Hit(d.mode, where.x, where.lineTop + where.lineHeight / 2, atLineEnd);
        EXPECT_EQ(o, hit.offset) << "offset " << o << " line end " << atLineEnd << " x " << where.x << " top "
                                 << where.lineTop;
        EXPECT_EQ(where.tableLevel, hit.tableLevel) << o;
        if (atLineEnd && hit.atLineEnd) ++lineEnds;
      }
    }
    if (d.mode == 0 && std::string(d.name).find("plain") == 0) EXPECT_GT(lineEnds, 3u);
  }
}

bool InsideRegion(const CharRegion& region, int32_t x, int32_t y) {
  for (uint32_t i = 0; i < region.count; ++i) {
    const ofc_rect& r = region.rects[i];
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

// The rectangles of a range of plain text hold the caret point of each of its characters that
// has a width, and of no other character.
TEST(CaretGeometry, RegionsCoverExactlyTheirCharacters) {
  for (const CaretDocument& d : CaretDocuments()) {
    if (std::string(d.name).find("table") != std::string::npos) continue;
    SCOPED_TRACE(d.name);
    FakeDataProvider doc("\r");
    Geometry g(&doc, 1 << d.mode, d.make);
    ASSERT_EQ(wpViewErrPaginationComplete, g.Run());
    const DomainType story = d.mode == 4 ? kDomainTextbox : kDomainMain;
    const std::vector<uint32_t> positions = CaretPositions(doc, story, &g);
    std::vector<CaretLocation> where;
    std::vector<bool> wide;
    for (size_t i = 0; i < positions.size(); ++i) {
      where.push_back(g.Locate(d.mode, positions[i], false));
      const CaretLocation after = g.Locate(d.mode, positions[i] + 1, true);
      wide.push_back(after.lineTop == where.back().lineTop && after.x > where.back().x);
    }
    std::mt19937 random(5);
    const auto size = static_cast<uint32_t>(doc.StoryText(story).size());
    for (int n = 0; n < 60; ++n) {
      const uint32_t s = random() % size;
      const uint32_t t = std::min<uint32_t>(size, s + 1 + random() % (n < 20 ? 20 : 400));
      CharRegion region;
      ASSERT_EQ(NO_ERROR, g.pagination.GetRegionForCharacterRange(d.mode, s, t, &region)) << s << "-" << t;
      ASSERT_LE(region.count, 3u);
      for (size_t i = 0; i < positions.size(); ++i) {
        if (!wide[i]) continue;
        const bool in = positions[i] >= s && positions[i] < t;
        EXPECT_EQ(in, InsideRegion(region, where[i].x, where[i].lineTop + where[i].lineHeight / 2))
            << "range " << s << "-" << t << " offset " << positions[i];
      }
    }
  }
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// A damaged row names fewer (or more) cells than its text holds: the model's cell index of a later
// cell lies past the row's boundaries. Carets, hits and regions stay inside the row's arrays and
// answer a result code or a place inside the view.
TEST(CaretGeometry, CellIndexesBeyondADamagedRowStayInside) {
  struct Case {
    const char* name;
    int16_t claimed;
  };
  const std::vector<Case> cases = {
      {"no cells", 0}, {"one cell for three", 1}, {"two cells for three", 2}, {"more cells than any row holds", 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider doc("\r");
    Geometry g(&doc, 1, [&](FakeDataProvider* d, Geometry* self) {
      d->SetStory(kDomainMain, "ab\rx\ayy\az\a\aend\r");
      wdSmallTAP row = self->Cells(std::min<int>(c.claimed, 3), 90);
      row.itcMac = c.claimed;
      d->AddRow(3, 11, 1, row);
    });
    const BrmResult laid = g.Run();
    if (laid != wpViewErrPaginationComplete) continue;  // refused whole: nothing to locate
    for (uint32_t o = 0; o < 15; ++o) {
      for (bool atLineEnd : {false, true}) {
        CaretLocation where;
        if (g.pagination.GetLocationOfCharOffset(0, o, atLineEnd, &where) != NO_ERROR) continue;
        EXPECT_GE(where.x, 0) << o;
        EXPECT_LE(where.x, 320) << o;
      }
    }
    for (int32_t y = 0; y < 80; y += 3) {
      for (int32_t x = -10; x < 340; x += 17) {
        SelectionInfo hit;
        if (g.pagination.GetCharOffsetAtPoint(0, x, y, false, &hit) == NO_ERROR) EXPECT_LT(hit.offset, 15u);
      }
    }
    for (uint32_t s = 0; s < 15; s += 2) {
      CharRegion region;
      g.pagination.GetRegionForCharacterRange(0, s, s + 5, &region);
      EXPECT_LE(region.count, kMaxRegionRects);
    }
  }
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// The table document's edge cases: the row-end mark's caret, points below the text and beside a
// row, regions of whole cells and whole rows.
TEST(CaretGeometry, TableEdgeCases) {
  const CaretDocument table = CaretDocuments()[3];
  FakeDataProvider doc("\r");
  Geometry g(&doc, 1, table.make);
  ASSERT_EQ(wpViewErrPaginationComplete, g.Run());
  const TableWidths w = g.pagination.Widths();
  // Boundaries of row 1 move right by the canvas margin: 1, 91, 181, 271.
  const int32_t margin = g.harness.manager->margin;
  const CaretLocation mark = g.Locate(0, 10, false);
  EXPECT_EQ(270 + margin, mark.x);
  EXPECT_EQ(0, mark.caretHeight);
  EXPECT_EQ(mark.caretTop + w.inset + w.border, mark.lineTop);
  const int32_t rowMiddle = mark.lineTop + mark.lineHeight / 2;
  struct Point {
    const char* name;
    int32_t x, y;
    uint32_t offset;
  };
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, g.pagination.GetViewHeight(0, &height));
  const std::vector<Point> points = {
      {"left of the row: the first cell", 0, rowMiddle, 3},
      {"right of the row: the last cell's mark", 318, rowMiddle, 9},
      {"below the text: the end of the last line", 20, height + 40, 30},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.offset, g.Hit(0, p.x, p.y, false).offset);
  }
  // Row 2's first cell continues the merge begun in row 1: a tap there lands in row 1's cell.
  const CaretLocation second = g.Locate(0, 18, false);
  const SelectionInfo merged = g.Hit(0, 2 + margin, second.lineTop + second.lineHeight / 2, false);
  EXPECT_GE(merged.offset, 3u);
  EXPECT_LT(merged.offset, 5u);
  EXPECT_EQ(1u, merged.tableLevel);
  struct Range {
    const char* name;
    uint32_t start, end;
    uint32_t count;
    int32_t left, right;
  };
  const std::vector<Range> ranges = {
      {"inside one cell: characters", 5, 6, 1, -1, -1},
      {"into the next cell of the row: whole cells side by side", 3, 7, 1, margin, 180 + margin},
      {"into the next row: whole rows, as wide as the row's block", 5, 14, 1, 0, 270 + margin + 2 * w.inset},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.name);
    CharRegion region;
    ASSERT_EQ(NO_ERROR, g.pagination.GetRegionForCharacterRange(0, r.start, r.end, &region));
    ASSERT_EQ(r.count, region.count);
    if (r.left >= 0) {
      EXPECT_EQ(r.left, region.rects[0].x);
      EXPECT_EQ(r.right, region.rects[0].x + region.rects[0].width);
    }
  }
}

// Regions of plain text: one line one rectangle, three lines three squared off to one left and
// right edge, a paragraph from a line start two (the first lines merged).
TEST(CaretGeometry, RegionShapes) {
  FakeDataProvider doc("\r");
  Geometry g(&doc, 1, CaretDocuments()[0].make);
  ASSERT_EQ(wpViewErrPaginationComplete, g.Run());
  DLineInfo first, second, third;
  ASSERT_EQ(NO_ERROR, g.pagination.GetLineInfoForChar(0, 0, &first));
  ASSERT_EQ(NO_ERROR, g.pagination.GetLineInfoForChar(0, first.end, &second));
  ASSERT_EQ(NO_ERROR, g.pagination.GetLineInfoForChar(0, second.end, &third));
  ASSERT_GT(third.end - third.start, 4u) << "the first paragraph wraps over three lines";
  CharRegion one, three, paragraph;
  ASSERT_EQ(NO_ERROR, g.pagination.GetRegionForCharacterRange(0, 1, 3, &one));
  EXPECT_EQ(1u, one.count);
  ASSERT_EQ(NO_ERROR, g.pagination.GetRegionForCharacterRange(0, 2, third.start + 2, &three));
  ASSERT_EQ(3u, three.count);
  EXPECT_EQ(three.rects[1].x, three.rects[2].x);
  EXPECT_EQ(three.rects[0].x + three.rects[0].width, three.rects[1].x + three.rects[1].width);
  EXPECT_EQ(three.rects[0].y + three.rects[0].height, three.rects[1].y);
  ASSERT_EQ(NO_ERROR, g.pagination.GetRegionForCharacterRange(0, 0, third.start + 2, &paragraph));
  EXPECT_EQ(2u, paragraph.count);
}

}  // namespace
}  // namespace lettrino
