// Lines of fixture documents break where LibreOffice breaks them. The fixtures (made by
// fixtures/make_fixtures.py) hold paragraphs of Liberation Serif 12 pt on Letter paper with 1-inch
// margins; LibreOffice exports each as PDF without pair kerning (lo_lines.py) and its lines are read
// back. The fake provider serves the same paragraphs, laid out at 144 dots an inch over a column as
// wide as LibreOffice's (6.5 inches, 936 pixels, plus 2 for the device margin). The layout has no
// pages: its page count is estimated as laid-out height over text-area height (9 inches).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using officina::test::kOracleOutputFolder;
using officina::test::LibreOfficeAvailable;
using officina::test::RunPythonCachedFolder;
using officina::test::SourceDir;

const char kLiberation[] = "/usr/share/fonts/truetype/liberation";
const char* const kFixtures[] = {"lines_a", "lines_b"};
constexpr int32_t kColumn = 936 + 2;
constexpr int32_t kTextAreaHeight = 9 * 144;
constexpr size_t kMatchingPercent = 75;
constexpr size_t kAloneMatchingPercent = 85;

struct OfficeLine {
  int page = 0;
  double bottom = 0;
  size_t lastWord = 0;  // index of its last word in the document
  std::string text;
};

struct OfficeLayout {
  int pages = 0;
  std::vector<OfficeLine> lines;
};

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ReadOffice(const std::string& path, OfficeLayout* layout) {
  std::ifstream in(path);
  std::string row;
  size_t words = 0;
  while (std::getline(in, row)) {
    std::istringstream fields(row);
    std::string kind;
    fields >> kind;
    if (kind == "pages") {
      fields >> layout->pages;
    } else if (kind == "line") {
      OfficeLine line;
      fields >> line.page >> line.bottom;
      std::getline(fields, line.text);
      words += Split(line.text).size();
      line.lastWord = words - 1;
      layout->lines.push_back(line);
    }
  }
  return layout->pages > 0 && !layout->lines.empty();
}

class LibreOfficeLines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!LibreOfficeAvailable() || !std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good())
      return;
    std::vector<std::string> args{kOracleOutputFolder};
    for (const char* name : kFixtures) args.push_back(Fixture(name) + ".doc");
    folder = new std::string(RunPythonCachedFolder(SourceDir() + "/lettrino-engine/layout/tests/lo_lines.py", args));
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static std::string Fixture(const char* name) {
    return SourceDir() + "/lettrino-engine/layout/tests/fixtures/" + name;
  }
  void SetUp() override {
    if (!LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
    if (!std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good())
      GTEST_SKIP() << "Debian's Liberation fonts are not installed";
    ASSERT_TRUE(folder != nullptr && !folder->empty()) << "the LibreOffice oracle failed";
    setenv("OFFICINA_FALLBACK_FONT_DIR", kLiberation, 1);
    fonts = new DFontManagerOrla();
    ASSERT_EQ(NO_ERROR, fonts->Init());
    canvas = new DCanvasOrlaCairo();
    ASSERT_EQ(NO_ERROR, canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 16, 16}, 32, fonts));
    manager = new DMaemoCanvasManager();
    manager->SetFontManager(fonts);
    ASSERT_EQ(NO_ERROR, manager->Init(canvas));
  }
  void TearDown() override {
    if (manager != nullptr) manager->Release();
    if (fonts != nullptr) fonts->ReleaseFontManager();
    unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  }

  static std::string* folder;
  DFontManagerOrla* fonts = nullptr;
  DCanvasOrlaCairo* canvas = nullptr;
  DMaemoCanvasManager* manager = nullptr;
};

std::string* LibreOfficeLines::folder = nullptr;

TEST_F(LibreOfficeLines, LinesBreakWhereLibreOfficeBreaksThem) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    OfficeLayout office;
    ASSERT_TRUE(ReadOffice(*folder + "/" + name + ".lines", &office));
    std::ifstream in(Fixture(name) + ".txt");
    std::string text, paragraph;
    std::vector<std::pair<size_t, size_t>> paragraphWords;  // [first, end) word index per paragraph
    std::vector<size_t> wordOfChar;
    std::vector<uint32_t> wordStart;
    std::vector<uint32_t> paragraphEnd;
    size_t words = 0;
    while (std::getline(in, paragraph)) {
      const size_t first = words;
      bool inWord = false;
      for (char c : paragraph) {
        if (c != ' ' && !inWord) {
          ++words;
          wordStart.push_back(static_cast<uint32_t>(wordOfChar.size()));
        }
        inWord = c != ' ';
        wordOfChar.push_back(words - 1);
      }
      wordOfChar.push_back(words - 1);  // the paragraph mark
      text += paragraph + "\r";
      paragraphWords.emplace_back(first, words);
      paragraphEnd.push_back(static_cast<uint32_t>(text.size()));
    }
    ASSERT_EQ(words, office.lines.back().lastWord + 1) << "LibreOffice's words are not the fixture's";

    testing::FakeDataProvider doc(text);
    wdSmallCHP chp;
    chp.hps = 24;
    doc.SetCharacters(0, static_cast<unsigned>(doc.Text().size()), chp);
    DPagination pagination;
    ASSERT_EQ(NO_ERROR, pagination.Init(nullptr, &doc, nullptr, manager));
    ltn_pagination_settings settings{0, kColumn, 1, 1200, kColumn, 1, 144, 0};
    ASSERT_EQ(NO_ERROR, pagination.SetWordWrapLayout(settings));
    uint32_t progress = 0;
    BrmResult result = NO_ERROR;
    for (int guard = 0; guard < 1000 && result == NO_ERROR; ++guard) result = pagination.PaginateNextChunk(&progress);
    ASSERT_EQ(wpViewErrPaginationComplete, result);

    // Our lines, by the index of their last word.
    DLineManager* lines = pagination.Lines(0);
    std::vector<size_t> ends;
    std::vector<int32_t> heights;
    for (uint32_t i = 0; i < lines->GetNumLines(); ++i) {
      DLineInfo info;
      ASSERT_EQ(NO_ERROR, lines->GetLineInfoByIdx(i, &info));
      uint32_t last = info.end;
      while (last > info.start && (text[last - 1] == ' ' || text[last - 1] == '\r')) --last;
      ends.push_back(wordOfChar[last > info.start ? last - 1 : info.start]);
      heights.push_back(info.height);
    }
    std::set<size_t> officeEnds;
    size_t firstPagesEnd = 0;
    for (const OfficeLine& line : office.lines) {
      officeEnds.insert(line.lastWord);
      if (line.page <= 3) firstPagesEnd = line.lastWord;
    }
    size_t compared = 0, matched = 0;
    for (size_t i = 0; i < ends.size() && ends[i] <= firstPagesEnd; ++i) {
      ++compared;
      if (officeEnds.count(ends[i]) != 0) {
        ++matched;
      } else {
        DLineInfo info;
        lines->GetLineInfoByIdx(static_cast<uint32_t>(i), &info);
        std::string ours = text.substr(info.start, info.end - info.start);
        const auto next = officeEnds.upper_bound(ends[i]);
        std::cout << name << ": line " << i << " ends on word " << ends[i] << " (LibreOffice's nearest end: "
                  << (next == officeEnds.end() ? 0 : *next) << "): " << ours << "\n";
      }
    }
    std::cout << name << ": " << matched << " of " << compared << " lines of the first three pages end as LibreOffice's\n";
    // The platform's fonts give whole-pixel (hinted) advances, which at 144 dots an inch run up to a
    // few pixels over LibreOffice's fractional ones on a full line: some lines break one word early.
    EXPECT_GE(matched * 100, compared * kMatchingPercent) << matched << " of " << compared;

    // Line by line: a line started where LibreOffice starts one ends where LibreOffice ends it.
    auto lastWordOf = [&](uint32_t start, uint32_t end) {
      while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\r')) --end;
      return wordOfChar[end > start ? end - 1 : start];
    };
    size_t alone = 0, aloneMatched = 0, firstWord = 0;
    for (const OfficeLine& line : office.lines) {
      if (line.page > 3) break;
      size_t p = 0;
      while (paragraphWords[p].second <= firstWord) ++p;
      DRenderEngine::RenderSettings record{0, wordStart[firstWord], paragraphEnd[p], kColumn, 1, 1};
      uint32_t next = 0;
      int32_t lineHeight = 0;
      ASSERT_EQ(NO_ERROR, pagination.LayoutEngine()->RenderLineOfText(record, &next, &lineHeight));
      ++alone;
      aloneMatched += lastWordOf(record.lineStart, next) == line.lastWord ? 1 : 0;
      firstWord = line.lastWord + 1;
    }
    std::cout << name << ": started where LibreOffice starts them, " << aloneMatched << " of " << alone
              << " lines end as LibreOffice's\n";
    EXPECT_GE(aloneMatched * 100, alone * kAloneMatchingPercent) << aloneMatched << " of " << alone;

    // Line counts per paragraph.
    for (size_t p = 0; p < paragraphWords.size(); ++p) {
      const size_t first = paragraphWords[p].first, end = paragraphWords[p].second;
      auto inside = [&](size_t w) { return w >= first && w < end; };
      const auto ours = std::count_if(ends.begin(), ends.end(), inside);
      const auto theirs = std::count_if(office.lines.begin(), office.lines.end(),
                                        [&](const OfficeLine& l) { return inside(l.lastWord); });
      EXPECT_LE(std::abs(static_cast<long>(ours - theirs)), 1L) << "paragraph " << p;
    }

    // Line pitch: LibreOffice's baselines within a paragraph on one page, in pixels at 144 dpi.
    std::vector<double> pitches;
    for (size_t i = 1; i < office.lines.size(); ++i) {
      const OfficeLine& a = office.lines[i - 1];
      const OfficeLine& b = office.lines[i];
      if (a.page == b.page) pitches.push_back((b.bottom - a.bottom) * 2.0);
    }
    std::sort(pitches.begin(), pitches.end());
    std::sort(heights.begin(), heights.end());
    const double pitch = pitches[pitches.size() / 2];
    const int32_t height = heights[heights.size() / 2];
    // The system's fonts add the typographic line gap to a line's height (ascent + descent + gap);
    // LibreOffice's pitch holds a smaller gap. Within a pixel once the gap is allowed for.
    int fontHeight = 0, fontDescent = 0;
    unsigned short fontAscent = 0;
    ASSERT_EQ(NO_ERROR, canvas->GetCurrentFontProperties(nullptr, &fontAscent, nullptr, nullptr, nullptr));
    ASSERT_EQ(NO_ERROR, manager->GetFontHeight(&fontHeight, &fontDescent));
    EXPECT_EQ(fontHeight, height);
    const int gap = fontHeight - fontAscent - fontDescent;
    std::cout << name << ": line height " << height << " px (line gap " << gap << "), LibreOffice's pitch " << pitch << " px\n";
    EXPECT_LE(std::fabs(height - pitch), 1.0 + gap);

    int32_t total = 0;
    ASSERT_EQ(NO_ERROR, pagination.GetViewHeight(0, &total));
    const int pages = (total + kTextAreaHeight - 1) / kTextAreaHeight;
    EXPECT_LE(std::abs(pages - office.pages), 1) << "estimated " << pages << " pages, LibreOffice has " << office.pages;
  }
}

}  // namespace
}  // namespace lettrino
