// Caret geometry, hit testing and regions of laid-out fake documents: every caret position's
// point hits back its own offset, and the rectangles of a range hold exactly its characters.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino {
namespace {

using testing::FakeDataProvider;
using testing::LayoutHarness;

ltn_pagination_settings GeometrySettings(int32_t mask) {
  ltn_pagination_settings s{};
  s.width = 320;
  s.viewModeMask = mask;
  s.height = 480;
  s.textWidth = 300;
  s.margin = 4;
  s.dpi = 72;
  return s;
}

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
