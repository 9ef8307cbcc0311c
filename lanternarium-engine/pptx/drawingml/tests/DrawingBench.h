// The DrawingML readers' test bench: a part object of the kind under test over a working copy holding
// an XML snippet, the package's font and picture tables, and the part's own tokenizer moved to the
// first tag of a given name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/model/ShapeRenderData.h"
#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"
#include "lanternarium-engine/pptx/drawingml/DXmlFontTable.h"
#include "lanternarium-engine/pptx/drawingml/DXmlPicTable.h"
#include "lanternarium-engine/pptx/drawingml/DXmlTableStylePart.h"
#include "lanternarium-engine/pptx/drawingml/DXmlThemePart.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"

namespace lanternarium::drawingml_test {

// A part whose tokenizer a test moves.
template <class Part>
struct Opened : Part {
  // Restarts at the part's start and reads to the first start or empty-element tag of the name.
  bool At(const char* name, DXMLTokenizerItem* item) {
    if (this->PositionTokenizer(0) != NO_ERROR) return false;
    while (this->tokenizer.ParseItem(item) == xmlTokenizerOK)
      if ((item->type == xmlItemStartTag || item->type == xmlItemEmptyElementTag) && std::strcmp(item->text, name) == 0)
        return true;
    return false;
  }
  // Restarts and reads to the n-th (from 0) start or empty-element tag of the name.
  bool AtNth(const char* name, unsigned n, DXMLTokenizerItem* item) {
    if (!At(name, item)) return false;
    for (unsigned seen = 0; seen < n;)
      if (!Next(item)) return false;
      else if ((item->type == xmlItemStartTag || item->type == xmlItemEmptyElementTag) && std::strcmp(item->text, name) == 0)
        ++seen;
    return true;
  }
  // The next item of the tokenizer.
  bool Next(DXMLTokenizerItem* item) { return this->tokenizer.ParseItem(item) == xmlTokenizerOK; }
};

struct DrawingBench {
  parts_test::PartBench bench;
  DXmlFontTable fonts;
  DXmlPicTable pictures;

  explicit DrawingBench(const std::string& path = pptx_test::Fixture("plain.pptx")) : bench(path) {
    uint32_t id = 0;
    EXPECT_EQ(fonts.AddFont("Arial", 0, 0, &id), NO_ERROR);
  }

  // A part of the kind loaded over a new working copy holding the bytes; null when that failed.
  template <class Part>
  std::unique_ptr<Opened<Part>> Load(const std::string& bytes) {
    auto part = std::make_unique<Opened<Part>>();
    DXmlStream* stream = bench.NewPart(bytes);
    if (stream == nullptr) return nullptr;
    if (bench.Load(part.get(), stream, "ppt/theme/theme1.xml", false, &fonts, &pictures) != NO_ERROR) return nullptr;
    return part;
  }
};

// A theme of known colours: dk1 black through sysClr, lt1 white, dk2 1F497D, lt2 EEECE1, the accents,
// hlink 0000FF, folHlink 800080; fonts Calibri Light and Calibri; three lines in its line style list.
inline const char* kTheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office\">"
    "<a:themeElements><a:clrScheme name=\"Office\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1><a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
    "<a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3><a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5><a:accent6><a:prstClr val=\"orange\"/></a:accent6>"
    "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink><a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink>"
    "</a:clrScheme><a:fontScheme name=\"Office\">"
    "<a:majorFont><a:latin typeface=\"Calibri Light\" panose=\"020F0302020204030204\"/><a:ea typeface=\"\"/>"
    "<a:font script=\"Jpan\" typeface=\"Yu Gothic Light\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"Office\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "</a:fillStyleLst><a:lnStyleLst>"
    "<a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "<a:ln w=\"12700\" cap=\"flat\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:prstDash val=\"solid\"/></a:ln>"
    "<a:ln w=\"19050\"/></a:lnStyleLst>"
    "<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>"
    "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:bgFillStyleLst>"
    "</a:fmtScheme></a:themeElements><a:objectDefaults/></a:theme>";

// A fresh render record with the property set's defaults.
inline ShapeRenderData NewRenderData() {
  ShapeRenderData render{};
  InitializePropSet(render.props);
  return render;
}

inline const dff_prop& PropOf(const ShapeRenderData& render, int id) {
  static const dff_prop none{};
  const int slot = GetPropIndex(id);
  return slot >= 0 ? render.props[slot] : none;
}

}  // namespace lanternarium::drawingml_test
