// Arbitrary bytes handed, tag by tag, to the colour, fill, line, paragraph and run readers in turn,
// over a part bound to a theme read from the same bytes and a colour map taken from the input. Every
// answer is a result code; the ids the readers register name table entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"
#include "lanternarium-engine/pptx/drawingml/DXmlThemePart.h"
#include "lanternarium-engine/pptx/drawingml/fuzz/FuzzDrawingPart.h"

namespace {

using namespace lanternarium;

// Reader k on the item; false when the reading ended the walk with an error.
BrmResult Read(fuzz::WalkedPart<DXmlCommonPart>& part, int reader, DXMLTokenizerItem* item) {
  ShapeRenderData render = fuzz::FreshRenderData();
  PowerPointParaFormat para{};
  PowerPointCharFormat chars{};
  XmlColorData color{}, other{};
  const std::string name = item->text;
  switch (reader) {
    case 0: {
      const BrmResult result = part.ParseColorData(item, &color);
      uint32_t out = 0;
      part.GetProcessedColorFromXmlColorData(color, out);
      part.ProcessColorModifications(color, true);
      return result;
    }
    case 1: return part.ParseSolidFill(item, &render, &color);
    case 2: return part.ParseGradientFill(item, &render, &color, &other);
    case 3: return part.ParseLine(item, &render);
    case 4: return part.ParseParagraphProperties(item, name.c_str(), &para, &chars);
    default: return part.ParseCharacterProperties(item, name.c_str(), &chars);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = officina::test::MakeScratchFolder("pptx_drawingml_readers");
  if (folder.empty()) abort();
  {
    fuzz::DrawingFuzzBench bench(folder, "part.brm", data, size);
    DXmlThemePart theme;
    fuzz::WalkedPart<DXmlCommonPart> part;
    if (!bench.Load(&theme, "ppt/theme/theme1.xml") || !bench.Load(&part, "ppt/slides/slide1.xml")) abort();
    theme.Parse();
    part.SetTheme(&theme);
    for (unsigned k = 0; k < kColorMapSize && k < size; ++k) part.GetColorMap()[k] = data[k] % 20;
    for (int reader = 0; reader < 6; ++reader) {
      if (!part.Restart()) break;
      DXMLTokenizerItem item{};
      unsigned steps = 0;
      while (part.Next(&item) && ++steps < 100000) {
        if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
        if (Read(part, reader, &item) != NO_ERROR) break;
      }
    }
    PowerPointParaFormat para{};
    PowerPointCharFormat chars{};
    for (uint32_t level = 0; level < 10; ++level)
      part.ParseStyleSheet(level, size > 0 ? data[0] % (size + 1) : 0, "p:bodyStyle", &para, &chars);
    bench.CheckTables();
  }
  if (!officina::test::IsFolderEmpty(folder)) abort();
  return 0;
}
