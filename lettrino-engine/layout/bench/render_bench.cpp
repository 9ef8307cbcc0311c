// Drawing an 800 × 480 view of a laid-out 500-page document with tables (the fake provider, the
// Liberation faces, the device canvas manager over a pixel buffer) at its top, its middle and its
// end. Goal: under 16 ms a view on one core, the same at every place.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/DPaginationRender.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"

namespace {

using lettrino::DMaemoCanvasManager;
using lettrino::DPagination;
using lettrino::DPaginationRender;
using lettrino::testing::FakeDataProvider;

// Canvas bounds, layout settings and pixel buffer all use this size, so the view drawn matches the
// one laid out.
constexpr int kWidth = 800;
constexpr int kHeight = 480;

// Holds what the pagination works on. It is given plain pointers to doc and canvas, so both must
// outlive it; doc is declared first and is therefore destroyed after it.
struct Document {
  std::unique_ptr<FakeDataProvider> doc;
  DMaemoCanvasManager* canvas = nullptr;
  std::unique_ptr<DPagination> pagination;
  int32_t height = 0;
  bool ready = false;
};

// About 40 lines a page: 500 pages of paragraphs with a three-cell row after every fifth.
Document& Laid() {
  static Document d;
  // A doc without ready means an earlier attempt failed; it is returned as it is, so the other
  // benchmark cases skip instead of trying again.
  if (d.ready || d.doc != nullptr) return d;
  const char* fonts = "/usr/share/fonts/truetype/liberation";
  setenv("OFFICINA_FALLBACK_FONT_DIR", fonts, 1);
  static const char* const kWords[] = {"the", "layout", "of", "words", "breaking", "where", "lines", "end"};
  std::string text;
  std::vector<std::pair<unsigned, unsigned>> rows;
  uint32_t seed = 1;
  for (int p = 0; p < 500 * 20; ++p) {
    // The fixed starting seed gives the same text on every run, with 10 to 39 words a paragraph.
    const int n = 10 + static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 30;
    // Words are picked from shifted bits of the same seed, so the choice repeats after 16 words
    // within a paragraph.
    for (int w = 0; w < n; ++w) text += std::string(w ? " " : "") + kWords[(seed >> (w % 16)) % 8];
    text += "\r";
    if (p % 5 != 4) continue;
    const auto start = static_cast<unsigned>(text.size());
    text += "cell one\acell two words\athree\a\a";
    // The range runs from the first cell's text past the final mark that closes the row. It is
    // kept for later because the boundaries need the canvas's twips per pixel.
    rows.emplace_back(start, static_cast<unsigned>(text.size()));
  }
  d.doc = std::make_unique<FakeDataProvider>(text);
  ILinuxClassFactory* factory = BrmLinuxClassFactory();
  void* manager = nullptr;
  if (factory->GetInstance(kClassIdFontManager, &manager) != NO_ERROR) return d;
  auto* fontManager = static_cast<IBrmFontManager*>(manager);
  d.canvas = new DMaemoCanvasManager();
  const DRect none{0, 0, kWidth, kHeight};
  if (d.canvas->Init(nullptr, kPixelFormatARGB32, none, fontManager, factory) != NO_ERROR) return d;
  fontManager->ReleaseFontManager();
  factory->Release();
  d.pagination = std::make_unique<DPagination>();
  if (d.pagination->Init(nullptr, d.doc.get(), nullptr, d.canvas) != NO_ERROR) return d;
  // Rows are added once the canvas can give its scale and before layout reads them. The boundaries
  // fall at 0, 250, 500 and 750 pixels, inside the text width of 780.
  const int32_t k = d.canvas->Metrics().tableTwipsPerPixel;
  for (const auto& r : rows) {
    lettrino::wdSmallTAP tap;
    tap.itcMac = 3;
    for (int i = 0; i <= 3; ++i) tap.rgdxaCenter[i] = static_cast<int16_t>(i * 250 * k);
    d.doc->AddRow(r.first, r.second, 1, tap);
  }
  ltn_pagination_settings settings{};
  settings.width = kWidth;
  settings.textWidth = kWidth - 20;
  settings.height = kHeight;
  settings.viewModeMask = 1;
  settings.margin = 1;
  settings.dpi = 96;
  if (d.pagination->SetWordWrapLayout(settings) != NO_ERROR) return d;
  BrmResult result = NO_ERROR;
  while (result == NO_ERROR) result = d.pagination->PaginateNextChunk(nullptr);
  // The loop ends on the first code other than NO_ERROR, and only this one means the whole
  // document was laid out. Any other leaves ready false.
  if (result != wpViewErrPaginationComplete) return d;
  d.pagination->GetViewHeight(0, &d.height);
  d.ready = true;
  return d;
}

void RenderAt(benchmark::State& state) {
  // The first case to run pays for the layout here, outside the timed loop; later cases reuse the
  // same document.
  Document& d = Laid();
  if (!d.ready) {
    state.SkipWithError("the document could not be laid out (Liberation fonts missing?)");
    return;
  }
  const int32_t place = static_cast<int32_t>(state.range(0));
  // The last place starts one view height above the end, so the view is filled to the document's
  // bottom edge.
  const int32_t y = place == 0 ? 0 : place == 1 ? d.height / 2 : d.height - kHeight;
  std::vector<uint32_t> pixels(kWidth * kHeight);
  DPaginationRender render(d.pagination.get(), d.doc.get());
  const ofc_rect rect{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    // Attaching and detaching the pixel buffer is part of the measured time. Detaching comes
    // before the result is checked, so a failed render does not leave the canvas attached.
    d.canvas->InitRenderingCanvas(pixels.data(), kPixelFormatARGB32, DRect{0, 0, kWidth, kHeight});
    const BrmResult result = render.Render(0, 0, y, &rect);
    d.canvas->UnInitRenderingCanvas();
    if (result != NO_ERROR) state.SkipWithError("render failed");
  }
  state.counters["view_height_px"] = d.height;
}

}  // namespace

// The arguments are the place codes for top, middle and end, timed separately so that they can be
// compared.
BENCHMARK(RenderAt)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
