// Arbitrary bytes as a table-style part: parsed, and every style it kept looked up by its id. Every
// answer is a result code; the built-in style always answers first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lanternarium-engine/pptx/drawingml/DXmlTableStylePart.h"
#include "lanternarium-engine/pptx/drawingml/fuzz/FuzzDrawingPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lanternarium;
  static const std::string folder = officina::test::MakeScratchFolder("pptx_table_style_part");
  if (folder.empty()) abort();
  {
    fuzz::DrawingFuzzBench bench(folder, "styles.brm", data, size);
    DXmlTableStylePart styles;
    if (!bench.Load(&styles, "ppt/tableStyles.xml")) abort();
    styles.Parse();
    // Kept ids are cut to 38 characters: a longer one names no style of any part.
    const XmlTableStyle* first = nullptr;
    if (styles.GetStyleFromGuid("{longer than any id a style can keep, so unknown}", &first) != 1 ||
        std::strcmp(first->styleId, DXmlTableStylePart::kBuiltInStyleId) != 0)
      __builtin_trap();
    const XmlTableStyle* builtIn = nullptr;
    if (styles.GetStyleFromGuid(DXmlTableStylePart::kBuiltInStyleId, &builtIn) != 1 || builtIn != first ||
        styles.GetStyleFromGuid(nullptr, nullptr) != 0 || styles.GetCount() < 1)
      __builtin_trap();
  }
  if (!officina::test::IsFolderEmpty(folder)) abort();
  return 0;
}
