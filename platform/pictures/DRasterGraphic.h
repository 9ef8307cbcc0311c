// The scaling renderer: draws a row source into a destination rectangle one destination row at a
// time, with a tent filter when shrinking and a cubic filter when enlarging, blending each row over the
// canvas. Filter weights are made only for the destination columns that meet the canvas, so a huge
// destination costs no more than the canvas.
#pragma once

#include "platform/pictures/IGraphicData.h"
#include "platform/pictures/RasterTypes.h"

class ICanvas;

// The sources that contribute to one destination column or row, with 18-bit fixed-point weights.
struct RasterContribution {
  int32_t first;
  int32_t count;
  int32_t* weights;
};

class DRasterGraphic {
 public:
  DRasterGraphic() = default;
  ~DRasterGraphic();
  DRasterGraphic(const DRasterGraphic&) = delete;
  DRasterGraphic& operator=(const DRasterGraphic&) = delete;

  // Prepares the filters and buffers and passes over the source rows above the crop.
  BrmResult Init(ICanvas* canvas, IGraphicData* data, DRect* destination, graphicFilter* filter, RasterSample* s,
                 RasterCrop* c, DRGBValue* transparent);
  // Makes, blends and writes the next destination row; 0 once every row is done.
  BrmResult RenderNextRow();

 private:
  typedef float (*FilterFn)(float);
  void Weigh(RasterContribution* out, int32_t taps, int64_t index, float scale, float halfWidth, float argScale,
             int32_t limit) const;
  BrmResult FetchRow();
  // Passes over the next sampled row without decoding it: no visible destination row needs it.
  BrmResult PassRow();
  // The next sampled row's count of source rows to pass before it, when the rows are pre-sampled.
  BrmResult NextSampledRow(unsigned* gap);
  void FilterRow(const DRGBValue* row, DRGBValue* out) const;
  void BlendRow(DRGBValue* existing) const;

  IGraphicData* m_data = nullptr;
  ICanvas* m_canvas = nullptr;
  bool m_hasTransparent = false;
  DRGBValue m_transparent = {};
  TransparencyRange m_range = {};
  int64_t m_row = 0;
  RasterSample m_sample = {};
  RasterCrop m_crop = {};
  DRect m_rect = {};
  graphicFilter m_filter = {};
  float m_xScale = 0, m_yScale = 0;
  float m_xArgScale = 0, m_yArgScale = 0;
  float m_xWidth = 0, m_yWidth = 0;
  int32_t m_xTaps = 0, m_yTaps = 0;
  // The destination columns that meet the canvas: [m_firstColumn, m_firstColumn + m_columnCount) in
  // source order, landing on canvas columns from m_visibleX on.
  int64_t m_firstColumn = 0;
  int64_t m_columnCount = 0;
  int64_t m_visibleX = 0;
  // The destination rows, in delivery order, whose canvas rows lie on the canvas.
  int64_t m_visibleFirst = 0;
  int64_t m_visibleEnd = 0;
  RasterContribution* m_columns = nullptr;
  int32_t* m_columnWeights = nullptr;
  RasterContribution m_rowContrib = {};
  FilterFn m_filterFn = nullptr;
  float m_support = 0;
  DRGBValue** m_ring = nullptr;
  int64_t m_rowsFetched = 0;
};
