// What the DrawingML fuzz targets share: a part object of a given kind over a working copy holding the
// input, loaded without change tracking with the package's font and picture tables.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "lanternarium-engine/model/ShapeRenderData.h"
#include "lanternarium-engine/pptx/drawingml/DXmlFontTable.h"
#include "lanternarium-engine/pptx/drawingml/DXmlPicTable.h"
#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "lanternarium-engine/pptx/parts/fuzz/FuzzPart.h"

namespace lanternarium::fuzz {

// A part that walks its own tokenizer.
template <class Part>
struct WalkedPart : Part {
  bool Restart() { return this->PositionTokenizer(0) == NO_ERROR; }
  bool Next(DXMLTokenizerItem* item) { return this->tokenizer.ParseItem(item) == xmlTokenizerOK; }
};

struct DrawingFuzzBench {
  officina::test::FakeExtender extender;
  DXmlEditStream* stream;
  DXmlFontTable fonts;
  DXmlPicTable pictures;
  FuzzJournal journal;

  DrawingFuzzBench(const std::string& folder, const char* name, const uint8_t* data, size_t size)
      : extender(folder, false), stream(NewPartStream(&extender, name, data, size)) {
    uint32_t id = 0;
    if (fonts.AddFont("Arial", 0, 0, &id) != NO_ERROR) abort();
  }
  ~DrawingFuzzBench() { DeletePartStream(&extender, stream); }

  template <class Part>
  bool Load(Part* part, const char* partName) {
    DataLoadParams context;
    context.extender = &extender;
    context.stream = stream;
    XmlDataLoadParams params;
    params.dataLoadParams = &context;
    params.journal = &journal;
    params.partName = partName;
    params.trackChanges = false;
    return part->Load(&params, &fonts, &pictures) == NO_ERROR;
  }

  // Every font and picture id handed out names an entry.
  void CheckTables() const {
    for (uint32_t id = 0; id < fonts.GetCount(); ++id)
      if (fonts.GetFont(id, nullptr, nullptr, nullptr, nullptr, nullptr) != NO_ERROR) __builtin_trap();
    if (fonts.GetFont(fonts.GetCount(), nullptr, nullptr, nullptr, nullptr, nullptr) == NO_ERROR) __builtin_trap();
  }
};

inline ShapeRenderData FreshRenderData() {
  ShapeRenderData render{};
  InitializePropSet(render.props);
  return render;
}

}  // namespace lanternarium::fuzz
