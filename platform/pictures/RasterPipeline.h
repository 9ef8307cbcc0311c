// The raster pipeline: draws the rows of a row source into a destination of a canvas, cropped,
// resampled, turned or flipped and blended over what the canvas holds; in one call, one destination row
// per call (incremental), or tiled at the picture's own size.
#pragma once

#include "platform/canvas/CanvasTypes.h"
#include "platform/pictures/IGraphicData.h"
#include "platform/pictures/RasterTypes.h"

class ICanvas;

// Draws into params->destRect (device pixels). With incremental set, each call draws one destination
// row and keeps its state in params->state until percentDone reaches 100; a call with cancel set ends
// it. Every failure leaves percentDone at 100 and no state.
BrmResult RenderGraphic(DGraphicParams* params, ICanvas* canvas, IGraphicData* data, graphicFilter* filter);

// Draws every row at the source's own size.
BrmResult RenderUnscaledGraphic(ICanvas* canvas, IGraphicData* data, DRect* destination, graphicFilter* filter,
                                RasterSample* s, RasterCrop* c, DRGBValue* transparent);
// Draws the picture once at its own size into the first cell of rect that meets the canvas (rect's
// top-left corner when it lies on the canvas) and copies it over the other cells that meet the canvas.
BrmResult TileRectWithGraphic(ICanvas* canvas, IGraphicData* data, DRect* rect, graphicFilter* filter,
                              DRGBValue* transparent);
// The canvas pixels behind destination row `row` into a new zeroed block of count pixels, entry j for
// destination column j; generalErrIndexOutOfRange when the row lies above or below the canvas. The
// caller frees the block.
BrmResult GetExistingRow(DRGBValue** out, unsigned count, ICanvas* canvas, unsigned row, DRect* destination);
// The rows, in delivery order, of a drawing of `rows` rows into destination whose canvas rows lie on the
// canvas: [*first, *end), empty when none does. flip: the first row delivered goes to the bottom.
void VisibleRows(const DRect& destination, int64_t rows, bool flip, const DRect& area, int64_t* first, int64_t* end);
// Writes count pixels at (x, y), dropping those left of the canvas.
BrmResult RenderLine(DRGBValue* pixels, unsigned count, int x, int y, ICanvas* canvas);
