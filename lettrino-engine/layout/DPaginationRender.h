// Draws one rectangle of one view mode of a laid-out pagination into the canvas its canvas
// manager is bound to: the view blocks from the first one reaching into the rectangle, paragraphs
// line by line through the drawing line engine, tables cell by cell with their borders and the
// selection of whole cells. Drawing never changes the layout.
#pragma once

#include <cstdint>

#include "package/interface/OfcTypes.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/model/DSelection.h"

namespace lettrino {

class DPaginationRender {
 public:
  DPaginationRender(DPagination* pagination, IDataProvider* provider);

  // (originX, originY) is the document point of the buffer's top-left corner; rect the part of
  // the buffer to fill. The canvas manager's clip is given back on every path.
  BrmResult Render(uint32_t viewMode, int32_t originX, int32_t originY, const ofc_rect* rect);

  // True when one of the selections, its ends put in order, holds [start, end].
  static bool IsRangeSelected(const DSelection* selections, uint32_t count, uint32_t start, uint32_t end);

 private:
  BrmResult DrawLinesOfParagraph(DRenderEngine::RenderSettings* record, uint32_t level, DRect* clip, const DRect& block,
                                 int32_t visibleLeft, int32_t documentY, int32_t* drawn);
  BrmResult DrawTable(DRenderEngine::RenderSettings* record, uint32_t level, DRect* clip, const DRect& block,
                      int32_t visibleLeft, int32_t documentY, int32_t* drawn);
  BrmResult DrawRow(DRenderEngine::RenderSettings* record, uint32_t level, DRect* clip, const DRect& row,
                    int32_t visibleLeft, int32_t documentY, int32_t* drawn);
  BrmResult DrawTopRowBorder(uint32_t level, const DRect& clip, int32_t visibleLeft, const DRect& row,
                             uint32_t rowIndex, const wdSmallTAP& tap);
  BrmResult DrawCell(DRenderEngine::RenderSettings* record, uint32_t level, uint32_t cellStart, uint32_t cellEnd,
                     const DRect& clip, const DRect& cell, int32_t visibleLeft, int32_t documentY, bool selected);
  BrmResult DrawSelectionRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
  BrmResult DrawTableBorder(int32_t x, int32_t y, int32_t width, int32_t height);
  BrmResult IsLastRowInTable(uint32_t level, uint32_t rowIndex, bool* last);
  BrmResult RowEnds(uint32_t offset, uint32_t level, int32_t width, int32_t rowX, int32_t* left, int32_t* right,
                    wdSmallTAP* tap);
  int32_t Px(int32_t twips) const { return TableTwipsToPixels(twips, widths.twipsPerPixel); }

  DPagination* pagination;
  IDataProvider* provider;
  DCanvasManager* canvas = nullptr;
  DRenderEngine* engine = nullptr;
  DViewBlockListManager* blocks = nullptr;
  DLineManager* lines = nullptr;
  DomainType story = kDomainNone;
  int32_t originX = 0;
  TableWidths widths;
};

}  // namespace lettrino
