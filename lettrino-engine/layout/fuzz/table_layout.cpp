// Table rows of a fake-provider story laid out and drawn. The input decides, row by row: the cell
// count the row claims (damaged counts included), its boundaries and merge flags, how many cells
// its text holds, and whether its first cell holds a nested row (nesting as deep as the input
// goes, past the depth cap), and the first paragraph's list number. The story is laid out chunk by
// chunk, drawn at a few places, and hit-tested, located and covered by regions where the input's
// bytes, read again, say; then a view lays it out once more and the caret keys the bytes choose move
// and extend selections the bytes choose.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/DPaginationRender.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/FakeSelectionChanger.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "lettrino-engine/view/DLTNView.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  uint32_t Take(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) value |= static_cast<uint32_t>(*data) << (8 * i);
    return value;
  }
};

struct RowSpec {
  unsigned start;
  unsigned end;
  unsigned level;
  lettrino::wdSmallTAP tap;
};

void MakeRow(Input* in, unsigned level, std::string* text, std::vector<RowSpec>* rows) {
  const auto start = static_cast<unsigned>(text->size());
  const unsigned cells = 1 + in->Take(1) % 4;
  for (unsigned c = 0; c < cells; ++c) {
    if (c == 0 && level < 40 && (in->Take(1) & 3) == 0) MakeRow(in, level + 1, text, rows);
    *text += (in->Take(1) & 1) ? "ab cd" : "x";
    *text += "\a";
  }
  *text += "\a";
  RowSpec row{start, static_cast<unsigned>(text->size()), level, {}};
  row.tap.itcMac = static_cast<int16_t>(in->Take(1) % 80);
  const int boundaries = std::min<int>(row.tap.itcMac, lettrino::kMaxTableCells - 1) + 1;
  for (int i = 0; i < boundaries && i <= lettrino::kMaxTableCells; ++i) {
    row.tap.rgdxaCenter[i] = static_cast<int16_t>(in->Take(2));
    if (i < lettrino::kMaxTableCells) row.tap.rgtc[i].words[0] = static_cast<uint16_t>(in->Take(1));
  }
  rows->push_back(row);
}

// The caret keys on a view's own layout of the document: each selection the bytes choose is set as
// the program sets it (the view forgets its anchor), then the keys pressed after it keep one anchor
// and one goal x. Every selection a key sets stays inside the story.
void PressCaretKeys(const uint8_t* data, size_t size, lettrino::testing::FakeDataProvider* doc,
                    lettrino::testing::LayoutHarness* harness, const ltn_pagination_settings& settings,
                    uint32_t length) {
  using namespace lettrino;
  test::FakeExtender extender("");
  DLTNView view;
  testing::FakeSelectionChanger changer(doc, &view);
  if (view.Init(doc, &changer, &extender) != NO_ERROR) return;
  DPagination* pagination = nullptr;
  if (view.CreateWordWrapPagination(harness->manager, settings, 0x7fff7fff, nullptr, &pagination) != NO_ERROR) return;
  BrmResult result = NO_ERROR;
  uint32_t progress = 0;
  for (int i = 0; i < 400 && result == NO_ERROR; ++i) result = view.PaginateChunk(pagination, &progress);
  Input keys{data + size / 2, size - size / 2};
  for (int i = 0; i < 16 && result == wpViewErrPaginationComplete && keys.size > 0; ++i) {
    const uint32_t start = keys.Take(2) % length, end = keys.Take(2) % length;
    doc->selections = {{start, (end & 1) ? start : end}};
    auto* program = new DSelectionChangeMessage();
    view.HandleMessage(kChannelSelection, program);
    program->Release();
    for (uint32_t presses = 1 + keys.Take(1) % 6; presses > 0 && keys.size > 0; --presses) {
      const uint32_t key = keys.Take(1);
      view.MoveInsertionPoint(pagination, key % 7, (key >> 3) & 3);
      const DSelection& now = doc->selections.at(0);
      if (now.start > length || now.end > length) __builtin_trap();
    }
  }
  view.ReleasePagination(&pagination);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lettrino;
  Input in{data, size};
  // The first paragraph's list number: text, alignment, follow mode, style and template.
  const uint32_t list = in.Take(4);
  std::string text = "T\r";
  std::vector<RowSpec> rows;
  while (in.size > 0 && text.size() < 3000) {
    if (in.Take(1) & 1)
      MakeRow(&in, 1, &text, &rows);
    else
      text += "p q\r";
  }
  text += "z\r";
  testing::FakeDataProvider doc(text);
  if (list & 1) {
    static const char* const kNumbers[] = {"", "1.", "viii", "\xe2\x80\xa2", "12345678901234567890", "\xa7"};
    wdSmallCHP chp;
    chp.hps = static_cast<uint16_t>((list >> 8) % 120);
    chp.ftcAscii = static_cast<uint16_t>((list >> 16) % 3);
    doc.SetListNumber(0, {kNumbers[(list >> 1) % 6], (list >> 4) % 4, (list >> 6) % 4,
                          static_cast<signed char>(list >> 24), (list & 2) ? "\x01.\x02" : "", chp});
    doc.SetFont(1, "Wingdings", 5);
  }
  for (const RowSpec& row : rows) doc.AddRow(row.start, row.end, row.level, row.tap);
  doc.selections = {{2, 40}};

  testing::LayoutHarness harness;
  DPagination pagination;
  if (pagination.Init(nullptr, &doc, nullptr, harness.manager) != NO_ERROR) return 0;
  ltn_pagination_settings settings{};
  settings.width = 320;
  settings.textWidth = 300;
  settings.height = 480;
  settings.viewModeMask = 1;
  settings.margin = 1;
  settings.dpi = 72 + static_cast<uint32_t>(size % 3) * 36;
  if (pagination.SetWordWrapLayout(settings) != NO_ERROR) return 0;
  BrmResult result = NO_ERROR;
  for (int i = 0; i < 400 && result == NO_ERROR; ++i) result = pagination.PaginateNextChunk(nullptr);
  if (result != wpViewErrPaginationComplete) return 0;

  auto* canvas = new officina::canvastest::TextRecordingCanvas();
  canvas->Init(kCanvasTypeImage, DRect{0, 0, 320, 120}, &harness.fonts);
  harness.manager->InitRenderCanvas(canvas);
  DPaginationRender render(&pagination, &doc);
  int32_t height = 0;
  pagination.GetViewHeight(0, &height);
  for (const int32_t y : {0, 7, height / 2, height - 5}) {
    const ofc_rect rect{0, 0, 320, 120};
    canvas->log.clear();
    render.Render(0, 0, y, &rect);
  }
  harness.manager->UnInitRenderCanvas();

  // Hit tests, carets and regions at points and offsets the input's bytes choose once more.
  Input probes{data, size};
  const auto length = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 24 && probes.size > 0; ++i) {
    const uint32_t a = probes.Take(2) % (length + 2), b = probes.Take(2) % (length + 2);
    const auto x = static_cast<int32_t>(probes.Take(2) % 400) - 40;
    const auto y = static_cast<int32_t>(probes.Take(2) % static_cast<uint32_t>(std::max(1, height + 80))) - 40;
    SelectionInfo hit;
    pagination.GetCharOffsetAtPoint(0, x, y, (a & 1) != 0, &hit);
    CaretLocation where;
    pagination.GetLocationOfCharOffset(0, a, (b & 1) != 0, &where);
    CharRegion region;
    pagination.GetRegionForCharacterRange(0, a, b, &region);
    if (region.count > kMaxRegionRects) __builtin_trap();
  }
  PressCaretKeys(data, size, &doc, &harness, settings, length);
  return 0;
}
