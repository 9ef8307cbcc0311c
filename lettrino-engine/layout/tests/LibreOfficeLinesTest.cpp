// Lines of fixture documents break where LibreOffice breaks them. The fixtures (made by
// fixtures/make_fixtures.py) hold paragraphs of Liberation Serif 12 pt on Letter paper with 1-inch
// margins; LibreOffice exports each as PDF without pair kerning (lo_lines.py) and its lines are read
// back. The fake provider serves the same paragraphs, laid out at 144 dots an inch over a column as
// wide as LibreOffice's (6.5 inches, 936 pixels, plus 2 for the device margin). The layout has no
// pages: its page count is estimated as laid-out height over text-area height (9 inches).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/DPaginationRender.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/core/VFile.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/ImageCompare.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using officina::test::kOracleOutputFolder;
using officina::test::LibreOfficeAvailable;
using officina::test::RunPythonCached;
using officina::test::RunPythonCachedFolder;
using officina::test::SourceDir;

const char kLiberation[] = "/usr/share/fonts/truetype/liberation";
const char* const kFixtures[] = {"lines_a", "lines_b"};
const char kTableFixture[] = "table_a";
const char kFormatsFixture[] = "formats_a";
constexpr int32_t kColumn = 936 + 2;
constexpr int32_t kTextAreaHeight = 9 * 144;
constexpr double kMostAreaPoints = 200 * 72;
constexpr size_t kMatchingPercent = 75;

// A page's text area in pixels at 144 dots an inch: the column we lay out over (the text width plus
// 2 for the device margin) and the height of one page's text.
struct TextArea {
  int32_t column = kColumn;
  int32_t height = kTextAreaHeight;
};
constexpr size_t kAloneMatchingPercent = 85;

struct OfficeLine {
  int page = 0;
  double bottom = 0;
  size_t lastWord = 0;  // index of its last word in the document
  std::string text;
};

struct OfficeLayout {
  int pages = 0;
  double area[4] = {};  // the first page's text area: left, top, width, height in points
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
    } else if (kind == "area") {
      fields >> layout->area[0] >> layout->area[1] >> layout->area[2] >> layout->area[3];
    } else if (kind == "line") {
      OfficeLine line;
      fields >> line.page >> line.bottom;
      std::getline(fields, line.text);
      words += Split(line.text).size();
      line.lastWord = words - 1;
      layout->lines.push_back(line);
    }
  }
  // The text area sizes pages and pixel buffers: at least a point, at most a 200-inch page.
  const auto sized = [](double points) { return points >= 1 && points <= kMostAreaPoints; };
  return layout->pages > 0 && !layout->lines.empty() && sized(layout->area[2]) && sized(layout->area[3]);
}

// The font as FreeType reads it (freetype_oracle.py --words): its tables' vertical metrics and the width of
// every word of a fixture, as whole-pixel advances (the platform scaler's) and unrounded.
struct FontWidths {
  int em = 0;
  int hhea[3] = {};  // ascender, descender, line gap
  int os2[3] = {};   // Windows ascent, Windows descent, typographic line gap
  double spaceFraction = 0;
  int spaceWhole = 0;
  std::vector<double> fraction;
  std::vector<int> whole;
};

bool ReadFontWidths(const std::string& text, FontWidths* font) {
  std::istringstream in(text);
  std::string kind;
  while (in >> kind) {
    if (kind == "em") {
      in >> font->em;
    } else if (kind == "hhea") {
      in >> font->hhea[0] >> font->hhea[1] >> font->hhea[2];
    } else if (kind == "os2") {
      in >> font->os2[0] >> font->os2[1] >> font->os2[2];
    } else if (kind == "space") {
      in >> font->spaceFraction >> font->spaceWhole;
    } else if (kind == "word") {
      double fraction = 0;
      int whole = 0;
      in >> fraction >> whole;
      font->fraction.push_back(fraction);
      font->whole.push_back(whole);
    } else {
      return false;
    }
  }
  return font->em > 0 && !font->whole.empty();
}

// The last word of a greedy line from word first to at most word end - 1 when the words are as wide
// as widths says and a line holds what is not wider than width (spaces between words count, the
// space after the last word hangs).
template <typename Width>
size_t GreedyLastWord(const std::vector<Width>& widths, Width space, size_t first, size_t end, Width width) {
  Width pen = widths[first];
  size_t last = first;
  while (last + 1 < end && pen + space + widths[last + 1] <= width) pen += space + widths[++last];
  return last;
}

// A fixture's text as the fake provider serves it: one paragraph a line of the .txt, each ended by a
// paragraph mark.
std::string ReadFixtureText(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  for (std::string paragraph; std::getline(in, paragraph);) text += paragraph + "\r";
  return text;
}

using Band = std::pair<int, int>;  // first row, row after the last

// A pixel of our drawings that counts as ink: darker than 128 in grey.
bool IsInk(uint32_t p) {
  return (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000 < 128;
}

// The text-line bands of a drawing: runs of rows holding ink.
std::vector<Band> InkBands(const std::vector<uint32_t>& pixels, int width, int height) {
  std::vector<Band> bands;
  int start = -1;
  for (int y = 0; y < height; ++y) {
    bool ink = false;
    for (int x = 0; x < width && !ink; ++x) {
      ink = IsInk(pixels[static_cast<size_t>(y) * width + x]);
    }
    if (ink && start < 0) start = y;
    if (!ink && start >= 0) {
      bands.emplace_back(start, y);
      start = -1;
    }
  }
  return bands;
}

// Of a band: its first inked column and its red, yellow and blue pixels.
struct BandInk {
  int left = 0, red = 0, yellow = 0, blue = 0;
};

// What lo_bands.py tells of a page: its text-line bands and the rules (a table's grid, underlines).
struct PageInk {
  std::vector<Band> bands;
  std::vector<BandInk> ink;
  std::vector<int> vertical, horizontal;
};

PageInk ReadPageInk(const std::string& path) {
  PageInk page;
  std::ifstream in(path);
  for (std::string row; std::getline(in, row);) {
    std::istringstream fields(row);
    std::string kind;
    int a = 0, b = 0;
    fields >> kind >> a;
    BandInk ink;
    if (kind == "band" && fields >> b >> ink.left >> ink.red >> ink.yellow >> ink.blue) {
      page.bands.emplace_back(a, b);
      page.ink.push_back(ink);
    }
    if (kind == "vertical") page.vertical.push_back(a);
    if (kind == "horizontal") page.horizontal.push_back(a);
  }
  return page;
}

// The rules of a drawing as lo_bands.py finds them: the first column of each run of columns holding
// 60 inked rows one after another, the first row of each run of rows holding 100 inked columns.
void FindRules(const std::vector<uint32_t>& pixels, int width, int height, PageInk* page) {
  std::vector<int> down(width, 0), longestDown(width, 0);
  std::vector<bool> across(height, false);
  for (int y = 0; y < height; ++y) {
    int run = 0, longest = 0;
    for (int x = 0; x < width; ++x) {
      const bool ink = IsInk(pixels[static_cast<size_t>(y) * width + x]);
      down[x] = ink ? down[x] + 1 : 0;
      longestDown[x] = std::max(longestDown[x], down[x]);
      run = ink ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    across[y] = longest >= 100;
  }
  for (int x = 0; x < width; ++x) {
    if (longestDown[x] >= 60 && (x == 0 || longestDown[x - 1] < 60)) page->vertical.push_back(x);
  }
  for (int y = 0; y < height; ++y) {
    if (across[y] && (y == 0 || !across[y - 1])) page->horizontal.push_back(y);
  }
}

// The same of our drawing's bands.
std::vector<BandInk> InkOfBands(const std::vector<uint32_t>& pixels, int width, const std::vector<Band>& bands) {
  std::vector<BandInk> out;
  for (const Band& band : bands) {
    BandInk ink;
    ink.left = width;
    for (int y = band.first; y < band.second; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (IsInk(p)) ink.left = std::min(ink.left, x);
        ink.red += r >= 160 && g < 100 && b < 100 ? 1 : 0;
        ink.yellow += r >= 200 && g >= 200 && b < 100 ? 1 : 0;
        ink.blue += b >= 160 && r < 100 && g < 100 ? 1 : 0;
      }
    }
    out.push_back(ink);
  }
  return out;
}

// Pairs a first page's text-line bands with LibreOffice's in order: each pair as tall as the other
// within 2 px where both lines hold the same words, and each band's top drifting from the first
// band's by what its line's position does (lineTops ours, officeBottoms LibreOffice's, in pixels)
// within topTolerance px. A tolerance of 0 only reports the figures.
void CompareBands(const std::string& name, const std::vector<Band>& ours, const std::vector<Band>& theirs,
                  const std::vector<int32_t>& lineTops, const std::vector<double>& officeBottoms,
                  const std::vector<std::vector<std::string>>& lineWords,
                  const std::vector<std::vector<std::string>>& officeWords, double topTolerance = 2.0) {
  const size_t pairs = std::min({ours.size(), theirs.size(), lineTops.size(), officeBottoms.size()});
  ASSERT_GT(pairs, 0u);
  int worstHeight = 0;
  size_t sameLines = 0;
  double worstTop = 0;
  for (size_t k = 0; k < pairs; ++k) {
    const int heightDifference = (ours[k].second - ours[k].first) - (theirs[k].second - theirs[k].first);
    const double drift = (ours[k].first - ours[0].first) - (theirs[k].first - theirs[0].first);
    const double lineDrift = (lineTops[k] - lineTops[0]) - (officeBottoms[k] - officeBottoms[0]);
    // Ink height depends on the letters: compared where both lines hold the same words.
    if (lineWords[k] == officeWords[k]) {
      ++sameLines;
      if (topTolerance > 0) EXPECT_LE(std::abs(heightDifference), 2) << "band " << k;
      worstHeight = std::max(worstHeight, std::abs(heightDifference));
    }
    if (topTolerance > 0)
      EXPECT_LE(std::fabs(drift - lineDrift), topTolerance) << "band " << k << ": drift " << drift << ", lines " << lineDrift;
    worstTop = std::max(worstTop, std::fabs(drift - lineDrift));
  }
  std::cout << name << ": " << ours.size() << " bands on our first page, " << theirs.size()
            << " on LibreOffice's; the last pair's tops " << (ours[pairs - 1].first - theirs[pairs - 1].first)
            << " px apart; heights of the " << sameLines << " lines holding the same words within " << worstHeight
            << " px, tops within " << worstTop << " px of their lines' drift\n";
}

// For a person to look at, next to the other test output: our drawing (left) beside LibreOffice's
// text area (right, the oracle's grey map).
void WriteBeside(const std::vector<uint32_t>& ours, const std::string& theirsPpm, const std::string& fileName,
                 const TextArea& area = TextArea()) {
  officina::test::RgbImage theirs;
  if (ours.size() < static_cast<size_t>(area.column) * area.height) return;
  if (!officina::test::ReadPpm(theirsPpm, &theirs)) return;
  const officina::test::RgbImage drawn{area.column, area.height, ours};
  const std::string folder = officina::test::MakeTempDir();
  ::rmdir(folder.c_str());  // only its parent, the tests' scratch folder, is wanted
  const std::string png = folder.substr(0, folder.rfind('/')) + "/" + fileName;
  if (officina::test::WriteSideBySide(drawn, theirs, png)) std::cout << "written " << png << "\n";
}

// Lays doc out whole at 144 dots an inch over the column; lines gets the main text's line table. With
// refused, a layout that ends with a code is no failure: refused gets the code (the end of a whole layout
// otherwise).
void LayOutWhole(DPagination* pagination, IDataProvider* doc, DMaemoCanvasManager* canvas,
                 std::vector<DLineInfo>* lines, int32_t column = kColumn, BrmResult* refused = nullptr) {
  ASSERT_EQ(NO_ERROR, pagination->Init(nullptr, doc, nullptr, canvas));
  ASSERT_EQ(NO_ERROR, pagination->SetWordWrapLayout(ltn_pagination_settings{0, column, 1, 1200, column, 1, 144, 0}));
  BrmResult result = NO_ERROR;
  for (int guard = 0; guard < 1000 && result == NO_ERROR; ++guard) result = pagination->PaginateNextChunk(nullptr);
  if (refused != nullptr) {
    *refused = result;
    if (result != wpViewErrPaginationComplete) return;
  }
  ASSERT_EQ(wpViewErrPaginationComplete, result);
  DLineManager* table = pagination->Lines(0);
  for (uint32_t i = 0; i < table->GetNumLines(); ++i) {
    DLineInfo info;
    ASSERT_EQ(NO_ERROR, table->GetLineInfoByIdx(i, &info));
    lines->push_back(info);
  }
}

// A fixture opened as a Word document by the model.
struct OpenedDocument {
  explicit OpenedDocument(const std::string& path) : extender(officina::test::MakeTempDir()) {
    unsigned flags = 0;
    result = file.Init(path.c_str());
    if (result == NO_ERROR) result = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  test::FakeExtender extender;
  VFile file;
  DWordModel model;
  BrmResult result = NO_ERROR;
};

class LibreOfficeLines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!LibreOfficeAvailable() || !std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good())
      return;
    std::vector<std::string> args{kOracleOutputFolder};
    for (const char* name : kFixtures) args.push_back(Fixture(name) + ".doc");
    args.push_back(Fixture(kTableFixture) + ".doc");
    args.push_back(Fixture(kFormatsFixture) + ".doc");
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

  // lo_bands.py's folder for the first pages of every fixture LibreOffice exported.
  static std::string PageInkFolder() {
    std::vector<std::string> args{kOracleOutputFolder};
    for (const char* name : kFixtures) args.push_back(*folder + "/" + name + ".pdf");
    args.push_back(*folder + "/" + kTableFixture + ".pdf");
    args.push_back(*folder + "/" + kFormatsFixture + ".pdf");
    return RunPythonCachedFolder(SourceDir() + "/lettrino-engine/layout/tests/lo_bands.py", args);
  }
  // Lays doc out at 144 dots an inch over the column and draws the top of it, one text area high, on
  // real cairo through a canvas manager that makes render canvases (the platform's class factory).
  void DrawFirstPage(IDataProvider* doc, std::vector<uint32_t>* pixels, std::vector<DLineInfo>* lines,
                     const TextArea& area = TextArea()) {
    const int32_t column = area.column, height = area.height;
    std::unique_ptr<ILinuxClassFactory, void (*)(ILinuxClassFactory*)> factory(
        BrmLinuxClassFactory(), [](ILinuxClassFactory* f) { f->Release(); });
    std::unique_ptr<DMaemoCanvasManager, void (*)(DMaemoCanvasManager*)> drawing(
        new DMaemoCanvasManager(), [](DMaemoCanvasManager* m) { m->Release(); });
    std::vector<uint32_t> screen(16, 0xFFFFFFFFu);
    ASSERT_EQ(NO_ERROR, drawing->Init(screen.data(), kPixelFormatARGB32, DRect{0, 0, 4, 4}, fonts, factory.get()));
    DPagination pagination;
    ASSERT_NO_FATAL_FAILURE(LayOutWhole(&pagination, doc, drawing.get(), lines, column));
    pixels->assign(static_cast<size_t>(column) * height, 0u);
    ASSERT_EQ(NO_ERROR, drawing->InitRenderingCanvas(pixels->data(), kPixelFormatARGB32,
                                                     DRect{0, 0, column, height}));
    DPaginationRender render(&pagination, doc);
    const ofc_rect whole{0, 0, column, height};
    EXPECT_EQ(NO_ERROR, render.Render(0, 0, 0, &whole));
    drawing->UnInitRenderingCanvas();
  }

  // A fixture opened as a Word document by the model, drawn as DrawFirstPage draws, and written
  // beside LibreOffice's page of pages (lo_bands.py's folder).
  void DrawWordDocument(const char* name, const std::string& pages, std::vector<uint32_t>* pixels) {
    OpenedDocument doc(Fixture(name) + ".doc");
    ASSERT_EQ(NO_ERROR, doc.result);
    std::vector<DLineInfo> lines;
    ASSERT_NO_FATAL_FAILURE(DrawFirstPage(&doc.model, pixels, &lines));
    WriteBeside(*pixels, pages + "/" + name + ".ppm", std::string(name) + "_beside_libreoffice.png");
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
    struct AloneLine {
      size_t first, paragraphEnd, ours, office;
    };
    std::vector<AloneLine> aloneLines;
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
      const size_t ours = lastWordOf(record.lineStart, next);
      aloneMatched += ours == line.lastWord ? 1 : 0;
      aloneLines.push_back({firstWord, paragraphWords[p].second, ours, line.lastWord});
      firstWord = line.lastWord + 1;
    }
    std::cout << name << ": started where LibreOffice starts them, " << aloneMatched << " of " << alone
              << " lines end as LibreOffice's\n";
    EXPECT_GE(aloneMatched * 100, alone * kAloneMatchingPercent) << aloneMatched << " of " << alone;

    // Why lines end elsewhere. Ours are the greedy lines over the scaler's whole-pixel advances,
    // LibreOffice's the greedy lines over unrounded advances (FreeType's, freetype_oracle.py), both over
    // the drawable width (the column less the device margin). Where the two differ the rounding of
    // the advances is the cause, and only there: every differing line is listed with both widths.
    std::string widthsText;
    ASSERT_EQ(0, RunPythonCached(SourceDir() + "/testsupport/freetype_oracle.py",
                                 {"--words", std::string(kLiberation) + "/LiberationSerif-Regular.ttf", "24",
                                  Fixture(name) + ".txt"},
                                 &widthsText))
        << widthsText;
    FontWidths font;
    ASSERT_TRUE(ReadFontWidths(widthsText, &font)) << widthsText;
    ASSERT_EQ(words, font.whole.size());
    auto wholeWidth = [&](size_t first, size_t last) {
      int width = 0;
      for (size_t w = first; w <= last; ++w) width += font.whole[w] + (w > first ? font.spaceWhole : 0);
      return width;
    };
    auto fractionWidth = [&](size_t first, size_t last) {
      double width = 0;
      for (size_t w = first; w <= last; ++w) width += font.fraction[w] + (w > first ? font.spaceFraction : 0);
      return width;
    };
    constexpr int32_t kDrawable = kColumn - 2;
    size_t officeGreedy = 0;
    for (const AloneLine& line : aloneLines) {
      const size_t whole = GreedyLastWord<int>(font.whole, font.spaceWhole, line.first, line.paragraphEnd, kDrawable);
      const size_t fraction =
          GreedyLastWord<double>(font.fraction, font.spaceFraction, line.first, line.paragraphEnd, kDrawable);
      EXPECT_EQ(whole, line.ours) << "the line from word " << line.first
                                  << " is not the greedy line over whole-pixel advances";
      officeGreedy += fraction == line.office ? 1 : 0;
      if (line.ours == line.office) continue;
      EXPECT_NE(whole, fraction) << "the line from word " << line.first << " differs, not by the rounding of advances";
      std::cout << name << ": the line from word " << line.first << " ends on word " << line.ours
                << ", LibreOffice's on word " << line.office << "; LibreOffice's line is "
                << wholeWidth(line.first, line.office) << " px wide in whole-pixel advances and "
                << fractionWidth(line.first, line.office) << " px unrounded, ours "
                << wholeWidth(line.first, line.ours) << " and " << fractionWidth(line.first, line.ours)
                << ", against " << kDrawable << " px\n";
    }
    std::cout << name << ": " << officeGreedy << " of " << aloneLines.size()
              << " of LibreOffice's lines are the greedy lines over unrounded advances\n";
    EXPECT_GE(officeGreedy * 100, aloneLines.size() * 98);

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
    // Both pitches follow from the font's tables: ours is the Windows ascent + descent + the
    // typographic line gap of the OS/2 table (2575 units of 2048 for Liberation Serif, 30.2 px at 24
    // px an em, rounded up), LibreOffice's the horizontal header's ascender + descender + line gap
    // (2355 units, 27.6 px).
    const int ownPitch = (24 * (font.os2[0] + font.os2[1] + font.os2[2]) + font.em - 1) / font.em;
    const double officePitch = 24.0 * (font.hhea[0] + font.hhea[1] + font.hhea[2]) / font.em;
    EXPECT_EQ(ownPitch, height);
    EXPECT_NEAR(officePitch, pitch, 0.2);

    int32_t total = 0;
    ASSERT_EQ(NO_ERROR, pagination.GetViewHeight(0, &total));
    const int pages = (total + kTextAreaHeight - 1) / kTextAreaHeight;
    EXPECT_LE(std::abs(pages - office.pages), 1) << "estimated " << pages << " pages, LibreOffice has " << office.pages;
  }
}

// The first page drawn beside LibreOffice's (pdftoppm at 144 dots an inch, cut to the text area;
// lo_bands.py): its text-line bands pair up with LibreOffice's in order, each as tall as its pair
// within 2 px, and each where its line lies: band tops drift apart by exactly what the line
// positions do (31 px lines against LibreOffice's 27.6 px pitch), within 2 px.
TEST_F(LibreOfficeLines, BandsOfTheFirstPageSitOnTheirLines) {
  const std::string pages = PageInkFolder();
  ASSERT_FALSE(pages.empty()) << "the band oracle failed";
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    OfficeLayout office;
    ASSERT_TRUE(ReadOffice(*folder + "/" + name + ".lines", &office));
    std::vector<double> officeBottoms;  // pixels from the page's top
    std::vector<std::vector<std::string>> officeWords;
    for (const OfficeLine& line : office.lines) {
      if (line.page != 1) continue;
      officeBottoms.push_back(line.bottom * 2.0);
      officeWords.push_back(Split(line.text));
    }
    const std::vector<Band> theirs = ReadPageInk(pages + "/" + name + ".bands").bands;
    ASSERT_EQ(officeBottoms.size(), theirs.size()) << "LibreOffice's page has a band per line";

    const std::string text = ReadFixtureText(Fixture(name) + ".txt");
    testing::FakeDataProvider doc(text);
    wdSmallCHP chp;
    chp.hps = 24;
    doc.SetCharacters(0, static_cast<unsigned>(doc.Text().size()), chp);
    std::vector<uint32_t> pixels;
    std::vector<DLineInfo> lines;
    ASSERT_NO_FATAL_FAILURE(DrawFirstPage(&doc, &pixels, &lines));
    std::vector<int32_t> lineTops;
    std::vector<std::vector<std::string>> lineWords;
    int32_t top = 0;
    for (const DLineInfo& info : lines) {
      if (top + info.height <= kTextAreaHeight) {
        lineTops.push_back(top);
        lineWords.push_back(Split(text.substr(info.start, info.end - info.start)));
      }
      top += info.height;
    }
    WriteBeside(pixels, pages + "/" + name + ".ppm", std::string(name) + "_beside_libreoffice.png");
    std::vector<Band> ours = InkBands(pixels, kColumn, kTextAreaHeight);
    if (!ours.empty() && ours.back().second == kTextAreaHeight) ours.pop_back();
    ASSERT_EQ(lineTops.size(), ours.size()) << "our page has a band per whole line";

    CompareBands(name, ours, theirs, lineTops, officeBottoms, lineWords, officeWords);
  }
}

// The fixtures opened as Word documents by the model lay out into the lines the fake provider's text
// gives (so every figure above holds for the documents as well): the same line starts and heights.
TEST_F(LibreOfficeLines, WordDocumentsLayOutAsTheirText) {
  auto layOut = [&](IDataProvider* doc, std::vector<std::pair<uint32_t, int32_t>>* table) {
    DPagination pagination;
    std::vector<DLineInfo> lines;
    ASSERT_NO_FATAL_FAILURE(LayOutWhole(&pagination, doc, manager, &lines));
    for (const DLineInfo& info : lines) table->emplace_back(info.start, info.height);
  };
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    testing::FakeDataProvider text(ReadFixtureText(Fixture(name) + ".txt"));
    wdSmallCHP chp;
    chp.hps = 24;
    text.SetCharacters(0, static_cast<unsigned>(text.Text().size()), chp);
    std::vector<std::pair<uint32_t, int32_t>> expected, lines;
    ASSERT_NO_FATAL_FAILURE(layOut(&text, &expected));
    ASSERT_GT(expected.size(), 50u);

    OpenedDocument doc(Fixture(name) + ".doc");
    ASSERT_EQ(NO_ERROR, doc.result);
    ASSERT_NO_FATAL_FAILURE(layOut(&doc.model, &lines));
    EXPECT_EQ(expected, lines);
  }
}

// A bordered table of 3 rows and 4 equal columns over the text width between two paragraphs, opened
// by the model and drawn beside LibreOffice's first page: the same vertical rules within 2 px and as
// many horizontal rules (the rows are as much taller than LibreOffice's as their lines are).
TEST_F(LibreOfficeLines, TableRulesBesideLibreOffice) {
  const std::string pages = PageInkFolder();
  ASSERT_FALSE(pages.empty()) << "the band oracle failed";
  const PageInk theirs = ReadPageInk(pages + "/" + kTableFixture + ".bands");
  ASSERT_EQ(5u, theirs.vertical.size()) << "LibreOffice's table has five vertical rules";
  ASSERT_EQ(4u, theirs.horizontal.size()) << "LibreOffice's table has four horizontal rules";

  std::vector<uint32_t> pixels;
  ASSERT_NO_FATAL_FAILURE(DrawWordDocument(kTableFixture, pages, &pixels));
  PageInk ours;
  FindRules(pixels, kColumn, kTextAreaHeight, &ours);
  std::cout << "vertical rules, ours:";
  for (int x : ours.vertical) std::cout << " " << x;
  std::cout << "; LibreOffice's:";
  for (int x : theirs.vertical) std::cout << " " << x;
  std::cout << "\nhorizontal rules, ours:";
  for (int y : ours.horizontal) std::cout << " " << y;
  std::cout << "; LibreOffice's:";
  for (int y : theirs.horizontal) std::cout << " " << y;
  std::cout << "\n";
  ASSERT_EQ(theirs.vertical.size(), ours.vertical.size());
  for (size_t i = 0; i < ours.vertical.size(); ++i) EXPECT_LE(std::abs(ours.vertical[i] - theirs.vertical[i]), 2) << i;
  EXPECT_EQ(theirs.horizontal.size(), ours.horizontal.size());
}

// One-line paragraphs (plain, a bulleted list of three, underlined, red, highlighted in yellow, blue),
// opened by the model and drawn beside LibreOffice's first page: a band per line on both sides, each
// starting at LibreOffice's column within 2 px (the bullets at the margin), red, yellow and blue in
// the same bands, and the underline a rule inside the same band.
TEST_F(LibreOfficeLines, FormatsBesideLibreOffice) {
  const std::string pages = PageInkFolder();
  ASSERT_FALSE(pages.empty()) << "the band oracle failed";
  const PageInk theirs = ReadPageInk(pages + "/" + kFormatsFixture + ".bands");
  ASSERT_EQ(8u, theirs.bands.size()) << "LibreOffice's page has a band per paragraph";

  std::vector<uint32_t> pixels;
  ASSERT_NO_FATAL_FAILURE(DrawWordDocument(kFormatsFixture, pages, &pixels));
  PageInk ours;
  ours.bands = InkBands(pixels, kColumn, kTextAreaHeight);
  ours.ink = InkOfBands(pixels, kColumn, ours.bands);
  FindRules(pixels, kColumn, kTextAreaHeight, &ours);
  ASSERT_EQ(theirs.bands.size(), ours.bands.size());
  auto ruleIn = [](const PageInk& page, size_t k) {
    return std::any_of(page.horizontal.begin(), page.horizontal.end(),
                       [&](int y) { return y >= page.bands[k].first && y < page.bands[k].second; });
  };
  for (size_t k = 0; k < ours.bands.size(); ++k) {
    const BandInk& a = ours.ink[k];
    const BandInk& b = theirs.ink[k];
    std::cout << "band " << k << ": left " << a.left << " / " << b.left << ", red " << a.red << " / " << b.red
              << ", yellow " << a.yellow << " / " << b.yellow << ", blue " << a.blue << " / " << b.blue
              << (ruleIn(ours, k) ? ", ruled" : "") << (ruleIn(theirs, k) ? " / ruled" : "") << "\n";
    EXPECT_LE(std::abs(a.left - b.left), 2) << "band " << k;
    EXPECT_EQ(b.red > 100, a.red > 100) << "band " << k;
    EXPECT_EQ(b.yellow > 1000, a.yellow > 1000) << "band " << k;
    EXPECT_EQ(b.blue > 100, a.blue > 100) << "band " << k;
    EXPECT_EQ(ruleIn(theirs, k), ruleIn(ours, k)) << "band " << k;
  }
}

// The corpus beside LibreOffice. Every Word 97-2003 document of the corpus both open is exported by
// LibreOffice in one office run (lo_lines.py, kept by the oracle cache) and laid out here whole at
// 144 dots an inch over the text width of LibreOffice's first page style.

// Our line pitch over LibreOffice's for the Liberation faces (31 px against 27.6 px at 12 points, see
// LinesBreakWhereLibreOfficeBreaksThem): text pages run longer here by up to this much.
constexpr double kPitchRatio = 31.0 / 27.6;
constexpr int kPageTolerancePercent = 5;
// Lines of the first two pages that end on LibreOffice's word, or differ as whole-pixel advances make
// them differ (see CorpusLines).
constexpr size_t kExplainedLinePercent = 90;

// Corpus documents whose page estimate or line ends fall outside, and why. Those within are not listed.
const std::map<std::string, const char*> kCorpusListed = {
    {"Bug45877",
     "not explained yet: 2 pages here against LibreOffice's 5, which puts its four parts (14 lines) on pages of "
     "their own and one page blank; the text here holds one page or section break"},
    {"Bug51834",
     "faces Debian lacks (Tahoma, Verdana: LibreOffice sets DejaVu Sans, wider than the Liberation face the fonts here fall back to): 12 lines hold more words here"},
    {"Bug52032_3",
     "its main story has no field plex, so its field codes are laid out as text here; a face Debian lacks (Book Antiqua)"},
    {"DiffFirstPageHeadFoot",
     "faces Debian lacks (Calibri, Cambria: LibreOffice sets DejaVu faces, wider than the Liberation face the fonts here fall back to): one of six lines holds more words here"},
    {"PageSpecificHeadFoot",
     "faces Debian lacks (Calibri, Cambria: LibreOffice sets DejaVu faces, wider than the Liberation face the fonts here fall back to): one of six lines holds more words here"},
    {"ProblemExtracting",
     "tables with vertically merged cells (an empty paragraph for each continuing cell here): 25 pages here against 15"},
    {"SimpleHeadThreeColFoot",
     "faces Debian lacks (Calibri, Cambria: LibreOffice sets DejaVu faces, wider than the Liberation face the fonts here fall back to): one of six lines holds more words here"},
    {"ThreeColFoot",
     "faces Debian lacks (Calibri, Cambria: LibreOffice sets DejaVu faces, wider than the Liberation face the fonts here fall back to): one of six lines holds more words here"},
    {"ca.kwsymphony.www_education_School_Concert_Seat_Booking_Form_2011-12",
     "frames and drawn shapes (1 text frame, 8 shapes); faces Debian lacks (Lucida Bright, TradeGothic); table cells pdftotext reads apart"},
    {"clusterfuzz-testcase-minimized-POIHWPFFuzzer-6610789829836800",
     "a face Debian lacks (Tahoma: LibreOffice sets DejaVu Sans, wider than the Liberation face the fonts here fall back to); a damaged file whose field plex lies beyond the text"},
    {"ob_is",
     "text boxes and drawn shapes (2 text frames, 35 shapes), faces Debian lacks (Pragmatica): 23 pages here against 31"},
    {"parentinvguid",
     "a table of contents whose numbers (\"A-1.\") pdftotext reads apart from the text after their tab; frames and drawn shapes (2 text frames, 62 shapes); a face Debian lacks (Century)"},
    {"testPictures",
     "captions (\"Sunset:\") pdftotext reads apart from the text after their tab; pictures and drawn shapes (8)"},
    {"testRangeDelete",
     "a face Debian lacks (Bitstream Vera Sans: LibreOffice sets DejaVu Sans, wider than the Liberation face the fonts here fall back to): two of eight lines hold more words here"},
    {"testRangeReplacement",
     "a face Debian lacks (Bitstream Vera Sans: LibreOffice sets DejaVu Sans, wider than the Liberation face the fonts here fall back to): two of seven lines hold more words here"},
};

// Corpus documents the layout refuses, with the code it ends with and why.
struct LayoutRefusal {
  BrmResult code;
  const char* why;
};
const std::map<std::string, LayoutRefusal> kCorpusNotLaidOut = {
    {"TestShiftJIS",
     {vstringErrInvalidMBSequence,
      "its 8-bit text is Shift-JIS (its font's character set), a multi-byte code page the text conversion lacks"}},
};

// The shown words of a story: runs of characters above a space, field codes (between a field's
// begin and separator marks) left out; cp holds each word's first character position.
struct StoryWords {
  std::vector<std::string> words;
  std::vector<uint32_t> cp;
};

StoryWords ShownWords(const VString& text, uint32_t first) {
  StoryWords out;
  std::vector<bool> inCode;  // per open field: whether its code is being read
  bool inWord = false;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    const unsigned short c = text.GetUCharAt(i);
    if (c == 0x13 || c == 0x14 || c == 0x15) {
      if (c == 0x13) inCode.push_back(true);
      if (c == 0x14 && !inCode.empty()) inCode.back() = false;
      if (c == 0x15 && !inCode.empty()) inCode.pop_back();
      inWord = false;
      continue;
    }
    if (!inCode.empty() && inCode.back()) continue;
    if (c <= 0x20 || c == 0xA0 || c == 0x1F) {
      inWord = c == 0x1F && inWord;  // an optional hyphen joins its word
      continue;
    }
    if (!inWord) {
      out.words.emplace_back();
      out.cp.push_back(first + i);
    }
    inWord = true;
    char bytes[4] = {};
    VString::EncodeUTF8Char(c == 0x1E ? '-' : c, bytes);
    out.words.back().append(bytes, strnlen(bytes, sizeof bytes));
  }
  return out;
}

// The pairs (index in a, index in b) of a longest common subsequence of two word lists.
std::vector<std::pair<size_t, size_t>> CommonWords(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<uint16_t> length((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint16_t& { return length[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;) {
    uint16_t* row = &at(i, 0);
    const uint16_t* below = &at(i + 1, 0);
    for (size_t j = m; j-- > 0;) row[j] = a[i] == b[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
  }
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (a[i] == b[j]) {
      pairs.emplace_back(i++, j++);
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return pairs;
}

// How the lines of LibreOffice's first two pages end beside ours, by their words (matched through a
// longest common subsequence, so text either side shows and the other not is passed over): on the same
// word; earlier here, on a line starting on LibreOffice's word (the whole-pixel advances make our line
// wider, as LinesBreakWhereLibreOfficeBreaksThem shows); on a line started elsewhere (after such a
// line of the same paragraph); later here (not explained).
struct LineEnds {
  size_t compared = 0, same = 0, earlier = 0, flowing = 0, later = 0;
  size_t Explained() const { return same + earlier + flowing; }
};

LineEnds CompareLineEnds(const StoryWords& ours, const std::vector<DLineInfo>& lines, const OfficeLayout& office) {
  std::vector<std::string> theirs;
  std::vector<bool> theirEnds, theirStarts;
  for (const OfficeLine& line : office.lines) {
    if (line.page > 2) break;
    const std::vector<std::string> words = Split(line.text);
    for (size_t k = 0; k < words.size(); ++k) {
      theirs.push_back(words[k]);
      theirStarts.push_back(k == 0);
      theirEnds.push_back(k + 1 == words.size());
    }
  }
  std::vector<bool> ourEnds(ours.words.size(), false), ourStarts(ours.words.size(), false);
  size_t w = 0;
  for (const DLineInfo& line : lines) {
    while (w < ours.cp.size() && ours.cp[w] < line.start) ++w;
    if (w < ours.cp.size() && ours.cp[w] < line.end) ourStarts[w] = true;
    size_t last = w;
    while (last < ours.cp.size() && ours.cp[last] < line.end) ++last;
    if (last > w) ourEnds[last - 1] = true;
  }
  // Our words as far as LibreOffice's two pages could reach with room to spare.
  const size_t reach = std::min(ours.words.size(), 2 * theirs.size() + 100);
  const std::vector<std::string> ourFirst(ours.words.begin(), ours.words.begin() + static_cast<long>(reach));
  std::vector<long> ourOf(theirs.size(), -1);
  for (const auto& pair : CommonWords(theirs, ourFirst)) ourOf[pair.first] = static_cast<long>(pair.second);
  LineEnds ends;
  size_t lineStart = 0;
  for (size_t t = 0; t < theirs.size(); ++t) {
    if (theirStarts[t]) lineStart = t;
    if (!theirEnds[t] || ourOf[t] < 0) continue;
    ++ends.compared;
    const size_t mine = static_cast<size_t>(ourOf[t]);
    if (ourEnds[mine]) {
      ++ends.same;
      continue;
    }
    const long startMine = ourOf[lineStart];
    if (startMine < 0 || !ourStarts[static_cast<size_t>(startMine)]) {
      ++ends.flowing;
      continue;
    }
    bool endsBefore = false;
    for (size_t k = static_cast<size_t>(startMine); k < mine; ++k) endsBefore = endsBefore || ourEnds[k];
    ++(endsBefore ? ends.earlier : ends.later);
  }
  return ends;
}

// The page estimate: for each stretch of the laid-out height between hard page breaks (the bottom of
// the line holding a page or section break), its height over the text area's, rounded up; scale
// divides the heights first. Heights come from the layout's blocks, so a table row counts once.
int EstimatePages(DPagination* pagination, const VString& text, uint32_t first, int32_t areaHeight, double scale) {
  int32_t total = 0;
  if (pagination->GetViewHeight(0, &total) != NO_ERROR) return 0;
  auto pagesOf = [&](int32_t height) { return std::max(1, static_cast<int>(std::ceil(height / scale / areaHeight))); };
  int pages = 0;
  int32_t stretchTop = 0;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    CaretLocation at;
    if (text.GetUCharAt(i) != 0x0C || pagination->GetLocationOfCharOffset(0, first + i, false, &at) != NO_ERROR) continue;
    const int32_t bottom = at.lineTop + at.lineHeight;
    if (bottom <= stretchTop) continue;
    pages += pagesOf(bottom - stretchTop);
    stretchTop = bottom;
  }
  if (total > stretchTop || pages == 0) pages += pagesOf(total - stretchTop);
  return pages;
}

// LibreOffice's PDFs and lines of every corpus document the model reads, from one oracle run.
const std::string& CorpusOfficeFolder() {
  static const std::string folder = [] {
    std::vector<std::string> args{kOracleOutputFolder};
    for (const test::CorpusDoc& doc : test::LoadCorpusDocs())
      if (doc.answer.compare(0, 3, "fib") == 0) args.push_back(doc.loaded);
    return args.size() == 1 ? std::string()
                            : RunPythonCachedFolder(SourceDir() + "/lettrino-engine/layout/tests/lo_lines.py", args);
  }();
  return folder;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  return name.substr(0, name.rfind('.'));
}

TextArea AreaOf(const OfficeLayout& office) {
  return TextArea{static_cast<int32_t>(std::lround(office.area[2] * 2)) + 2,
                  static_cast<int32_t>(std::lround(office.area[3] * 2))};
}

// Every corpus document LibreOffice and the model open: the page estimate within 5 % (at least one
// page) of LibreOffice's pages, once taller lines are allowed for (between the estimate over our
// heights and the estimate over heights shrunk by the pitch ratio), and 90 % of the line ends of
// LibreOffice's first two pages explained (CompareLineEnds). Documents outside are listed with why.
TEST_F(LibreOfficeLines, CorpusBesideLibreOffice) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string& office = CorpusOfficeFolder();
  ASSERT_FALSE(office.empty()) << "the LibreOffice oracle failed";
  size_t compared = 0, within = 0, listed = 0, notOpened = 0;
  for (const test::CorpusDoc& doc : test::LoadCorpusDocs()) {
    if (doc.answer.compare(0, 3, "fib") != 0) continue;
    const std::string name = BaseName(doc.loaded);
    OfficeLayout theirs;
    OpenedDocument ours(doc.loaded);
    if (!ReadOffice(office + "/" + name + ".lines", &theirs) || ours.result != NO_ERROR) {
      ++notOpened;
      continue;
    }
    SCOPED_TRACE(name);
    ++compared;
    const TextArea area = AreaOf(theirs);
    std::vector<DLineInfo> lines;
    DPagination pagination;
    const auto refusal = kCorpusNotLaidOut.find(name);
    BrmResult laidOut = wpViewErrPaginationComplete;
    ASSERT_NO_FATAL_FAILURE(LayOutWhole(&pagination, &ours.model, manager, &lines, area.column,
                                        refusal == kCorpusNotLaidOut.end() ? nullptr : &laidOut));
    if (refusal != kCorpusNotLaidOut.end()) {
      EXPECT_EQ(refusal->second.code, laidOut);
      std::cout << name << ": not laid out (0x" << std::hex << laidOut << std::dec << "); listed: "
                << refusal->second.why << "\n";
      ++listed;
      continue;
    }
    unsigned first = 0, end = 0;
    ASSERT_EQ(NO_ERROR, ours.model.GetDomainRange(kDomainMain, &first, &end));
    VString text;
    if (end > first) ASSERT_EQ(NO_ERROR, ours.model.GetText(kDomainMain, first, end - first, &text));
    const int estimate = EstimatePages(&pagination, text, first, area.height, 1.0);
    const int shrunk = EstimatePages(&pagination, text, first, area.height, kPitchRatio);
    const int tolerance = std::max(1, (theirs.pages * kPageTolerancePercent + 99) / 100);
    const bool pagesWithin = theirs.pages >= shrunk - tolerance && theirs.pages <= estimate + tolerance;
    const LineEnds ends = CompareLineEnds(ShownWords(text, first), lines, theirs);
    const bool linesWithin = ends.Explained() * 100 >= ends.compared * kExplainedLinePercent;
    const auto reason = kCorpusListed.find(name);
    std::cout << name << ": pages " << estimate << " (" << shrunk << " at LibreOffice's pitch), LibreOffice's "
              << theirs.pages << "; of " << ends.compared << " line ends " << ends.same << " the same, "
              << ends.earlier << " earlier, " << ends.flowing << " after such, " << ends.later << " later; area "
              << area.column << " x " << area.height << (reason == kCorpusListed.end() ? "" : "; listed: ")
              << (reason == kCorpusListed.end() ? "" : reason->second) << "\n";
    if (reason != kCorpusListed.end()) {
      ++listed;
      continue;
    }
    within += pagesWithin && linesWithin ? 1 : 0;
    EXPECT_TRUE(pagesWithin) << "estimated " << estimate << " pages (" << shrunk << "), LibreOffice has " << theirs.pages;
    EXPECT_TRUE(linesWithin) << ends.Explained() << " of " << ends.compared << " line ends explained";
  }
  std::cout << compared << " corpus documents beside LibreOffice: " << within << " within, " << listed
            << " listed; " << notOpened << " not opened by LibreOffice or the model\n";
  EXPECT_GT(compared, 40u);
}

// The band of bands that overlaps rows [top, bottom) most, or none.
const Band* BandOver(const std::vector<Band>& bands, double top, double bottom) {
  const Band* best = nullptr;
  double most = 0;
  for (const Band& band : bands) {
    const double overlap = std::min<double>(bottom, band.second) - std::max<double>(top, band.first);
    if (overlap > most) {
      most = overlap;
      best = &band;
    }
  }
  return best;
}

// The first pages of four corpus documents drawn beside LibreOffice's, band by band as the fixtures'
// are (CompareBands), over their own text areas. A real page has lines one side shows and the other
// not (blank paragraphs, pictures, text wrapped elsewhere), so the lines holding the same words on
// both sides are paired first, in order, each with the band over it.
TEST_F(LibreOfficeLines, CorpusFirstPagesBandByBand) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string& office = CorpusOfficeFolder();
  ASSERT_FALSE(office.empty()) << "the LibreOffice oracle failed";
  // A band's top is a whole row of LibreOffice's raster, its line's position fractional: on lines of
  // mixed sizes that rounding adds up to a pixel to the fixtures' 2.
  constexpr double kTops = 3.0;
  const std::map<std::string, double> tolerances = {{"test", kTops}, {"test2", kTops}, {"simple", kTops}, {"ob_is", 0}};
  const char* const names[] = {"test", "test2", "simple", "ob_is"};
  std::vector<std::string> args{kOracleOutputFolder};
  std::map<std::string, OfficeLayout> layouts;
  for (const char* name : names) {
    ASSERT_TRUE(ReadOffice(office + "/" + name + ".lines", &layouts[name])) << name;
    const OfficeLayout& theirs = layouts[name];
    const TextArea area = AreaOf(theirs);
    args.push_back("--area=" + std::to_string(std::lround(theirs.area[0] * 2)) + "," +
                   std::to_string(std::lround(theirs.area[1] * 2)) + "," + std::to_string(area.column) + "," +
                   std::to_string(area.height));
    args.push_back(office + "/" + name + ".pdf");
  }
  const std::string pages = RunPythonCachedFolder(SourceDir() + "/lettrino-engine/layout/tests/lo_bands.py", args);
  ASSERT_FALSE(pages.empty()) << "the band oracle failed";
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const OfficeLayout& theirs = layouts[name];
    const TextArea area = AreaOf(theirs);
    std::vector<double> officeBottoms;  // pixels from the text area's top
    std::vector<std::vector<std::string>> officeWords;
    for (const OfficeLine& line : theirs.lines) {
      const double bottom = line.bottom * 2.0 - theirs.area[1] * 2.0;
      if (line.page != 1 || bottom <= 0 || bottom > area.height) continue;
      officeBottoms.push_back(bottom);
      officeWords.push_back(Split(line.text));
    }
    OpenedDocument doc(officina::test::CorpusDir() + "/document/" + name + ".doc");
    ASSERT_EQ(NO_ERROR, doc.result);
    std::vector<uint32_t> pixels;
    std::vector<DLineInfo> lines;
    ASSERT_NO_FATAL_FAILURE(DrawFirstPage(&doc.model, &pixels, &lines, area));
    WriteBeside(pixels, pages + "/" + name + ".ppm", std::string(name) + "_beside_libreoffice.png", area);
    unsigned first = 0, end = 0;
    ASSERT_EQ(NO_ERROR, doc.model.GetDomainRange(kDomainMain, &first, &end));
    VString text;
    if (end > first) ASSERT_EQ(NO_ERROR, doc.model.GetText(kDomainMain, first, end - first, &text));
    const StoryWords words = ShownWords(text, first);
    std::vector<int32_t> lineTops, lineHeights;
    std::vector<std::vector<std::string>> lineWords;
    int32_t top = 0;
    size_t w = 0;
    for (const DLineInfo& info : lines) {
      std::vector<std::string> held;
      while (w < words.cp.size() && words.cp[w] < info.end) {
        if (words.cp[w] >= info.start) held.push_back(words.words[w]);
        ++w;
      }
      if (top + info.height <= area.height && !held.empty()) {
        lineTops.push_back(top);
        lineHeights.push_back(info.height);
        lineWords.push_back(held);
      }
      top += info.height;
    }
    std::vector<Band> ours = InkBands(pixels, area.column, area.height);
    if (!ours.empty() && ours.back().second == area.height) ours.pop_back();
    const std::vector<Band> theirBands = ReadPageInk(pages + "/" + name + ".bands").bands;
    std::vector<Band> ourPaired, theirPaired;
    std::vector<int32_t> bottomsHere;  // lines of mixed heights: both sides' line positions are their bottoms
    std::vector<double> bottomsPaired;
    std::vector<std::vector<std::string>> wordsPaired;
    for (size_t k = 0, j = 0; k < lineTops.size(); ++k) {
      const auto same = std::find(officeWords.begin() + static_cast<long>(j), officeWords.end(), lineWords[k]);
      if (same == officeWords.end()) continue;
      j = static_cast<size_t>(same - officeWords.begin()) + 1;
      // LibreOffice's line bottom is its words' box's: the band over the line's last 20 px holds it.
      const Band* mine = BandOver(ours, lineTops[k], lineTops[k] + lineHeights[k]);
      const Band* office = BandOver(theirBands, officeBottoms[j - 1] - 20, officeBottoms[j - 1]);
      if (mine == nullptr || office == nullptr) continue;
      ourPaired.push_back(*mine);
      theirPaired.push_back(*office);
      bottomsHere.push_back(lineTops[k] + lineHeights[k]);
      bottomsPaired.push_back(officeBottoms[j - 1]);
      wordsPaired.push_back(lineWords[k]);
    }
    std::cout << name << ": " << lineTops.size() << " lines holding words and " << ours.size() << " bands here, "
              << officeBottoms.size() << " lines and " << theirBands.size() << " bands in LibreOffice's; "
              << ourPaired.size() << " lines hold the same words\n";
    EXPECT_GE(ourPaired.size() * 2, std::min(lineTops.size(), officeBottoms.size())) << "half the lines pair up";
    // ob_is.doc's first page is text boxes and drawn shapes over a few lines of text (listed in
    // kCorpusListed): its bands are reported, not checked.
    CompareBands(name, ourPaired, theirPaired, bottomsHere, bottomsPaired, wordsPaired, wordsPaired,
                 tolerances.at(name));
  }
}

}  // namespace
}  // namespace lettrino
