// The first three slides of every corpus presentation drawn 640 pixels wide beside LibreOffice's
// PDF of them (pdftoppm at the same width): both reduced to 1/8 by box averaging, a slide passes when at
// most 10% of the cells it compares differ by more than 48 in a channel. Cells under shapes the renderer
// does not draw (types other than 1, 2, 20, 75, 109 and 202) are masked. Failures are written side by
// side; the files beyond the threshold are listed with the reason, a list that only shrinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "lanternarium-engine/render/tests/support/SlidePictures.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/ImageCompare.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using officina::test::RgbImage;

// Turns the presentations of a corpus into two sets of pictures, one through LibreOffice's PDFs
// and a Python page script, the other through the slide renderer, and compares them slide by
// slide. The reference pages are made for the whole corpus first; the loop then finds them by file
// name and slide number. Slides that fail to draw, differ in size or exceed the threshold are
// collected with a reason and printed at the end. The verdict rests on the number of passing
// slides, not on which slides fail.
constexpr int kWidth = 640;
constexpr officina::test::CellRule kRule{8, 48, 2};
constexpr double kMostDiffering = 0.10;
const char kLiberation[] = "/usr/share/fonts/truetype/liberation";

// Slides beyond the threshold today, "file:slide" with the reason; the list only shrinks.
const char kDrawnOtherwise[] =
    "pictures, symbol-font bullets or large text drawn otherwise than by LibreOffice (pictures left out, a "
    "bullet of a symbol font drawn as the letter of its code, lines broken or placed elsewhere)";
// Keys are the file name with its extension, a colon and the slide number counted from 1, the same
// form the loop builds. The map only labels lines of the printed report: it neither excuses a
// slide nor changes the count of passes.
const std::map<std::string, std::string> kKnownBeyond = {
    {"41246-1.ppt:3", kDrawnOtherwise},
    {"42474-2.ppt:1", "the title wraps a word earlier than in LibreOffice (the fonts' advances differ)"},
    {"42474-2.ppt:3", kDrawnOtherwise},
    {"42485.ppt:1", kDrawnOtherwise},
    {"42486.ppt:3", kDrawnOtherwise},
    {"53446.ppt:1", kDrawnOtherwise},
    {"53446.ppt:2", kDrawnOtherwise},
    {"53446.ppt:3", kDrawnOtherwise},
    {"60003.ppt:1", kDrawnOtherwise},
    {"60003.ppt:2", kDrawnOtherwise},
    {"60003.ppt:3", kDrawnOtherwise},
    {"br.com.diversas.palestras_Nelson_20-_20Temas_20Diversos_20XXXVI_pmrg_462538ba7a204-programa_alianca_12-04-2007.ppt:3", kDrawnOtherwise},
    {"bug52297.ppt:2", kDrawnOtherwise},
    {"bug58718_008524.ppt:1", kDrawnOtherwise},
    {"bug58718_008524.ppt:2", kDrawnOtherwise},
    {"bug58718_008524.ppt:3", kDrawnOtherwise},
    {"bug58733_671884.ppt:1", kDrawnOtherwise},
    {"bug58733_671884.ppt:2", kDrawnOtherwise},
    {"bug58733_671884.ppt:3", kDrawnOtherwise},
    {"bug60345_paperfigures.ppt:1", kDrawnOtherwise},
    {"bug61881.ppt:1", kDrawnOtherwise},
    {"customGeo.ppt:2", kDrawnOtherwise},
    {"missing-moveto.ppt:1", kDrawnOtherwise},
    {"missing-moveto.ppt:2", kDrawnOtherwise},
    {"missing-moveto.ppt:3", kDrawnOtherwise},
};
// Slides within the threshold today: the floor only rises.
constexpr unsigned kLeastPassing = 77;

// Without the corpus or LibreOffice there is nothing to compare, so the test is skipped rather
// than failed.
TEST(SlideRenderingCorpus, FirstSlidesBesideLibreOffice) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // Fuzzing leftovers are no pictures to compare, and one of them stops LibreOffice's type detection.
  std::vector<std::string> files;
  for (const std::string& path : test::CorpusPresentations(corpus)) {
    if (path.find("/clusterfuzz-") == std::string::npos) files.push_back(path);
  }
  ASSERT_FALSE(files.empty());
  const std::string pdfs = officina::test::LibreOfficeStore(files, "impress_pdf_Export", "pdf");
  ASSERT_FALSE(pdfs.empty()) << "LibreOffice failed";
  std::vector<std::string> args = {officina::test::kOracleOutputFolder};
  for (const std::string& path : files) {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    // Only the last extension is replaced, so a name such as a.b.ppt becomes a.b.pdf. The page
    // pictures are looked up below by the same stem, and the two derivations must stay alike.
    args.push_back(pdfs + "/" + base.substr(0, base.rfind('.')) + ".pdf");
  }
  const std::string pages =
      officina::test::RunPythonCachedFolder(officina::test::SourceDir() + "/lanternarium-engine/render/tests/lo_slide_pages.py", args);
  ASSERT_FALSE(pages.empty()) << "the page oracle failed";

  // Set before Init so that the font manager can find the folder when it starts, and removed again
  // after the manager is released so that later tests in the process don't inherit it.
  setenv("OFFICINA_FALLBACK_FONT_DIR", kLiberation, 1);
  auto* fonts = new DFontManagerOrla();
  ASSERT_EQ(fonts->Init(), NO_ERROR);
  const std::string out = officina::test::MakeTempDir();
  unsigned opened = 0, slides = 0, passed = 0;
  uint64_t cells = 0, masked = 0;
  std::map<std::string, std::string> beyond;
  for (const std::string& path : files) {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    const std::string name = base.substr(0, base.rfind('.'));
    RgbImage first;
    // A presentation without a first reference page is left out before it is opened, so it counts
    // neither as opened nor as failed.
    if (!officina::test::ReadPpm(pages + "/" + name + "-1.ppm", &first)) continue;
    test::OpenedPresentation presentation;
    if (presentation.Open(path) != NO_ERROR) continue;
    ++opened;
    uint16_t count = 0;
    presentation.model.GetSlideCount(&count, true);
    // The renderer counts slides from 0 while the page files count from 1, hence k + 1 in file
    // names and keys. A missing later page ends this presentation without counting the slide.
    for (uint16_t k = 0; k < std::min<uint16_t>(count, 3); ++k) {
      RgbImage theirs;
      if (!officina::test::ReadPpm(pages + "/" + name + "-" + std::to_string(k + 1) + ".ppm", &theirs)) break;
      RgbImage ours;
      std::vector<officina::test::PixelRect> undrawn;
      const std::string key = base + ":" + std::to_string(k + 1);
      const BrmResult drawn = test::DrawPresentationSlide(presentation, fonts, k, kWidth, &ours, &undrawn);
      // Counted before the result is looked at, so a slide that could not be drawn lowers the
      // share of passes instead of vanishing from the total.
      ++slides;
      if (drawn != NO_ERROR || ours.data.empty()) {
        char code[32];
        std::snprintf(code, sizeof(code), "0x%08X", drawn);
        beyond[key] = std::string("not drawn: ") + code;
        continue;
      }
      const officina::test::CellComparison o = officina::test::CompareCells(ours, theirs, kRule, undrawn);
      // The masked cells are summed apart from the compared ones to show how much of the pictures
      // the comparison leaves out.
      cells += o.cells;
      masked += o.masked;
      if (!o.compared) {
        beyond[key] = "sizes differ";
        continue;
      }
      if (o.Within(kMostDiffering)) {
        ++passed;
        continue;
      }
      beyond[key] = std::to_string(o.differing) + " of " + std::to_string(o.cells) + " cells differ";
      // Reached only by slides that were drawn and compared, since the other failures leave the
      // loop body earlier.
      officina::test::WriteSideBySide(ours, theirs, out + "/" + name + "-" + std::to_string(k + 1) + ".png");
    }
  }
  fonts->ReleaseFontManager();
  unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  // The masked share is taken over both sums: 4500 compared and 500 masked cells print as 10.0%.
  // The test for zero avoids a division by zero when no slide was compared.
  std::printf("Slides beside LibreOffice: %u of %u slides of %u presentations within 10%% of the cells; %.1f%% of "
              "the cells masked under shapes not drawn; side by side in %s\n",
              passed, slides, opened, cells + masked == 0 ? 0.0 : 100.0 * masked / (cells + masked), out.c_str());
  for (const auto& [key, reason] : beyond) {
    const auto known = kKnownBeyond.find(key);
    std::printf("  %s: %s (%s)\n", key.c_str(), reason.c_str(), known != kKnownBeyond.end() ? known->second.c_str() : "new");
  }
  // Guards against a run in which every presentation was passed over.
  EXPECT_GT(opened, 0u);
  EXPECT_GE(passed, kLeastPassing);
}

}  // namespace
}  // namespace lanternarium
