// The player's pixel-map and colour-pattern opcodes: the image goes through the raster pipeline,
// stretched into the pixel map's destination rectangle.
#include <new>

#include "platform/pict/DPictGraphicData.h"
#include "platform/pict/DPictPlayer.h"
#include "platform/pictures/GraphicEntryPoints.h"
#include "platform/pictures/RasterPipeline.h"

namespace pict_pixdata {

// Gives up the creator's reference on every path.
class GraphicDataHold {
 public:
  explicit GraphicDataHold(DPictGraphicData* data) : data(data) {}
  ~GraphicDataHold() {
    if (data != nullptr) data->Release();
  }
  GraphicDataHold(const GraphicDataHold&) = delete;
  GraphicDataHold& operator=(const GraphicDataHold&) = delete;
  DPictGraphicData* operator->() const { return data; }
  DPictGraphicData* Get() const { return data; }

 private:
  DPictGraphicData* data;
};

}  // namespace pict_pixdata

using pict_pixdata::GraphicDataHold;

BrmResult DPictPlayer::HandlePixData(bool baseAddress, bool colorTable, bool mode, bool maskRegion,
                                     ICanvas* target) {
  if (parser == nullptr) return generalErrInvalidParameter;
  GraphicDataHold data(new (std::nothrow) DPictGraphicData());
  if (data.Get() == nullptr) return graphicsErrMemoryError;
  BrmResult result = data->Init(baseAddress, colorTable, mode, maskRegion, parser);
  if (result == graphicsErrUnsupportedDepth) return data->SkipGraphicData();
  if (result != NO_ERROR) return result;
  DRect source{0, 0, 0, 0};
  data->GetDestRect(&source);
  DRect mapped{0, 0, 0, 0};
  DPoint corner{0, 0};
  ConvertPoint(static_cast<short>(source.x), static_cast<short>(source.y), &corner);
  mapped = DRect{corner.x, corner.y, ToCoordinate(ConvertWidth(source.width)),
                 ToCoordinate(ConvertHeight(source.height))};
  DGraphicParams params{};
  params.type = kGraphicPICT;
  params.destRect = &mapped;
  graphicFilter filter{0, 0};
  if (target != nullptr && mapped.width > 0 && mapped.height > 0)
    result = RenderGraphic(&params, target, data.Get(), &filter);
  BrmResult rest = data->Uninit();
  if (result == graphicsErrUnsupportedDepth) result = NO_ERROR;
  return result != NO_ERROR ? result : rest;
}

// Type 2 gives its colour; types 0 and 1 (the latter with a pixel map, colour table and rows) are
// read past whole.
BrmResult DPictPlayer::ReadPixPattern(DRGBValue* color) {
  unsigned short type = 0;
  BrmResult result = parser->GetNextWord(&type);
  if (result != NO_ERROR || type > 2) return result;
  result = parser->SkipBytes(8);
  if (result != NO_ERROR) return result;
  if (type == 2) return ReadRGBColor(color);
  if (type == 0) return NO_ERROR;
  GraphicDataHold data(new (std::nothrow) DPictGraphicData());
  if (data.Get() == nullptr) return graphicsErrMemoryError;
  return data->SkipPattern(parser);
}
