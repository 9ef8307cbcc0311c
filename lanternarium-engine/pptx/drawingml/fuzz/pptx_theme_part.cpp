// Arbitrary bytes as a theme part: parsed, every scheme index asked, every line reference drawn. Every
// answer is a result code; the font ids the theme keeps name table entries or stay unset.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lanternarium-engine/pptx/drawingml/DXmlThemePart.h"
#include "lanternarium-engine/pptx/drawingml/fuzz/FuzzDrawingPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lanternarium;
  static const std::string folder = officina::test::MakeScratchFolder("pptx_theme_part");
  if (folder.empty()) abort();
  {
    fuzz::DrawingFuzzBench bench(folder, "theme.brm", data, size);
    DXmlThemePart theme;
    if (!bench.Load(&theme, "ppt/theme/theme1.xml")) abort();
    theme.Parse();
    for (uint32_t index = 0; index < 20; ++index)
      if ((theme.GetSchemeColor(index) >> 24) != 0) __builtin_trap();
    for (uint32_t font : {theme.GetMajorFont(), theme.GetMinorFont()})
      if (font != DXmlCommonPart::kUnset && font >= bench.fonts.GetCount()) __builtin_trap();
    for (uint32_t line = 0; line < 5; ++line) {
      ShapeRenderData render = fuzz::FreshRenderData();
      theme.ProcessLineRef(line, &render);
    }
    bench.CheckTables();
  }
  if (!officina::test::IsFolderEmpty(folder)) abort();
  return 0;
}
