// A fake-provider story laid out line by line and aligned. Layout of the input: u16 line width,
// a paragraph record (alignment, indents, spacing, up to 64 tab stops), two character ranges with
// their size and vertical position, a hidden range, and the rest as text over a small alphabet of
// letters, spaces, tabs, breaks, marks and East Asian punctuation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  // Reads a little-endian number. Once the input runs out the missing bytes count as 0, so short
  // inputs still build a complete paragraph.
  uint32_t Take(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) value |= static_cast<uint32_t>(*data) << (8 * i);
    return value;
  }
};

// The space is listed twice to come up more often. Entries of several bytes are single UTF-8
// characters, so the text stays valid however they are picked.
const char* const kAlphabet[] = {"a", "b", " ", " ", "\t", "\r", "\v", "\f", "\x0e", "\a", "\x1f", "\x1e",
                                 "\xc2\xa0", "\xe2\x80\x94", "\xe4\xb8\x80", "\xe3\x80\x82", "\xe3\x80\x8c", ".", "W", "("};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lettrino;
  Input in{data, size};
  const auto width = static_cast<int32_t>(in.Take(2) % 2000);
  wdSmallPAP pap;
  pap.jc = static_cast<uint8_t>(in.Take(1) % 6);
  pap.dxaLeft = static_cast<int32_t>(in.Take(4));
  pap.dxaLeft1 = static_cast<int32_t>(in.Take(4));
  pap.dxaRight = static_cast<int32_t>(in.Take(4));
  pap.dyaLine = static_cast<int16_t>(in.Take(2));
  pap.fMultLinespace = static_cast<int16_t>(in.Take(1) & 1);
  pap.dyaBefore = in.Take(4);
  pap.dyaAfter = in.Take(4);
  pap.fPageBreakBefore = static_cast<uint8_t>(in.Take(1) & 1);
  // Taken over the whole 16-bit range and independent of the stops filled in below, so the engine
  // meets negative and oversized counts.
  pap.itbdMac = static_cast<int16_t>(in.Take(2));
  const int stops = static_cast<int>(in.Take(1) % (kMaxTabStops + 1));
  for (int i = 0; i < stops; ++i) {
    pap.rgdxaTab[i] = static_cast<int16_t>(in.Take(2));
    pap.rgtbd[i] = static_cast<uint8_t>(in.Take(1));
  }
  wdSmallCHP chps[2];
  uint32_t ranges[2][2];
  for (int r = 0; r < 2; ++r) {
    // A range starts within 0 to 255 and may overlap the other or run past the text, but its end
    // is not before its start.
    ranges[r][0] = in.Take(1);
    ranges[r][1] = ranges[r][0] + in.Take(1);
    chps[r].hps = static_cast<uint16_t>(in.Take(1) % 200);
    chps[r].issIco = static_cast<uint16_t>(in.Take(2));
    chps[r].flags = static_cast<uint16_t>(in.Take(2));
  }
  const uint32_t hideStart = in.Take(1);
  const uint32_t hideEnd = hideStart + in.Take(1) % 32;
  std::string text;
  while (in.size > 0 && text.size() < 2000) text += kAlphabet[in.Take(1) % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))];
  // Adds a closing paragraph mark, so even an empty input lays out one paragraph.
  text += "\r";

  testing::FakeDataProvider provider(text);
  provider.SetParagraph(0, pap);
  for (int r = 0; r < 2; ++r) provider.SetCharacters(ranges[r][0], ranges[r][1], chps[r]);
  provider.Hide(hideStart, hideEnd);
  testing::LayoutHarness harness;
  DRenderEngine engine;
  if (engine.Init(&provider) != NO_ERROR) return 0;
  engine.SetCanvasManager(harness.manager);
  const auto end = static_cast<uint32_t>(provider.Text().size());
  uint32_t at = 0;
  // Each line starts where the one before ended. A line that does not advance ends the loop, as
  // going on would lay out the same line again; the 4000 limit is a second stop.
  for (int lines = 0; at < end && lines < 4000; ++lines) {
    DRenderEngine::RenderSettings settings;
    settings.story = 0;
    settings.lineStart = at;
    settings.rangeEnd = end;
    settings.width = width;
    uint32_t next = 0;
    int32_t height = 0;
    if (engine.RenderLineOfText(settings, &next, &height) != NO_ERROR) break;
    // Justifies to the width the line was laid out for. No positions are compared, since the run
    // looks for crashes and hangs.
    engine.ApplyJustification(width);
    if (next <= at) break;
    at = next;
  }
  return 0;
}
