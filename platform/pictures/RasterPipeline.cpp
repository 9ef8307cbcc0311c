/*
 * Draws a row source onto a canvas by one of three routes: row by row at equal size, as tiles, or
 * scaled through DRasterGraphic. RenderGraphic either goes on with the drawing kept in
 * params->state or has Start set one up and choose the route. Only the scaling route can be spread
 * over several calls: Continue then draws one row per call and keeps the stream position and row
 * count in params. Finish ends a drawing and frees its state, on success and failure alike.
 */
#include "platform/pictures/RasterPipeline.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/canvas/ICanvas.h"
#include "platform/core/IBrmStream.h"
#include "platform/pictures/DRasterGraphic.h"

namespace {

// What an incremental drawing keeps between calls.
struct RasterState {
  RasterCrop* c;
  RasterSample* s;
  DRasterGraphic* graphic;
};

void FreeState(RasterState* state) {
  if (state == nullptr) return;
  delete state->graphic;
  sample_free(state->s);
  std::free(state->s);
  std::free(state->c);
  std::free(state);
}

// Ends the drawing: percentDone 100 and no state, whatever the result.
BrmResult Finish(DGraphicParams* params, RasterState* state, BrmResult result) {
  params->percentDone = 100;
  // Cleared only when it is the state freed below, so params keeps no pointer to freed memory.
  if (params->state == state) params->state = nullptr;
  FreeState(state);
  return result;
}

// Rounds down, where plain division rounds toward zero: FloorDiv(-5, 4) is -(8 / 4) = -2, not -1.
// b must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Rounds down, so 100 comes only when the last row is done: 199 of 200 rows give 99. Continue
// relies on this to know the end.
unsigned Percent(uint32_t done, int32_t total) {
  return total <= 0 ? 100u : static_cast<unsigned>(uint64_t(done) * 100 / static_cast<uint64_t>(total));
}

BrmResult Continue(DGraphicParams* params, RasterState* state) {
  if (params->percentDone >= 100) return Finish(params, state, NO_ERROR);
  const bool incremental = params->incremental != 0;
  BrmResult result = NO_ERROR;
  if (incremental && params->stream != nullptr) {
    // The stream may have been moved between calls, so the decoder's position is restored first.
    result = params->stream->Seek(params->streamPosition, IBrmStream::kFromStart);
    if (result != NO_ERROR) return Finish(params, state, result);
  }
  const int32_t height = state->c->dest_height;
  while (params->rowsDone < static_cast<uint32_t>(height)) {
    result = state->graphic->RenderNextRow();
    ++params->rowsDone;
    if (result != NO_ERROR) return Finish(params, state, result);
    if (incremental) break;
  }
  params->percentDone = Percent(params->rowsDone, height);
  if (incremental && params->stream != nullptr) {
    result = params->stream->Tell(&params->streamPosition);
    if (result != NO_ERROR) return Finish(params, state, result);
  }
  if (params->percentDone != 100) return NO_ERROR;
  return Finish(params, state, NO_ERROR);
}

// Sums are made in 64 bits so that they cannot overflow. On a canvas 100 wide at x 0, a
// destination 10 wide meets it from x -9 to x 99, but not at -10, where x + width is 0.
bool MeetsCanvas(const DRect& d, const DRect& area) {
  return d.x < int64_t(area.x) + area.width && d.y < int64_t(area.y) + area.height && int64_t(d.x) + d.width >= 1 &&
         int64_t(d.y) + d.height >= 1;
}

// The order of the checks decides the result: an empty crop is a success even off the canvas,
// while a destination that misses the canvas is an error.
BrmResult Start(DGraphicParams* params, ICanvas* canvas, IGraphicData* data, graphicFilter* filter) {
  params->percentDone = 0;
  DRect* destination = params->destRect;
  // An empty destination or a missing source counts as done. The entries' further calls pass no
  // source, so one made after an incremental drawing ended, with inProgress still set, stops here.
  if (destination == nullptr || destination->width == 0 || destination->height == 0 || data == nullptr ||
      filter == nullptr) {
    params->percentDone = 100;
    return NO_ERROR;
  }
  auto* state = static_cast<RasterState*>(std::calloc(1, sizeof(RasterState)));
  if (state != nullptr) {
    state->c = static_cast<RasterCrop*>(std::calloc(1, sizeof(RasterCrop)));
    state->s = static_cast<RasterSample*>(std::calloc(1, sizeof(RasterSample)));
    state->graphic = new (std::nothrow) DRasterGraphic();
  }
  if (state == nullptr || state->c == nullptr || state->s == nullptr || state->graphic == nullptr)
    return Finish(params, state, graphicsErrMemoryError);
  DRect area = {};
  unsigned height = 0, width = 0;
  BrmResult result = canvas->GetCanvasSize(&area);
  if (result == NO_ERROR) result = data->GetSize(&height, &width, nullptr);
  if (result != NO_ERROR) return Finish(params, state, result);
  crop_init(state->c, width, height, destination, params->sourceRect, area.x, area.width);
  if (state->c->width <= 0 || state->c->height <= 0) return Finish(params, state, NO_ERROR);
  result = sample_init(state->s, state->c);
  if (result != NO_ERROR) return Finish(params, state, result);
  if (!MeetsCanvas(*destination, area)) return Finish(params, state, graphicsErrOutOfBounds);
  // A negative width or height draws nothing.
  if (destination->width < 0 || destination->height < 0) return Finish(params, state, NO_ERROR);
  // Tiling makes its own crop and sample for the whole picture and finishes within this call, even
  // for an incremental drawing.
  if (params->mode == 1)
    return Finish(params, state, TileRectWithGraphic(canvas, data, destination, filter, params->transparentColor));
  const bool incremental = params->incremental != 0;
  // Equal sizes need no filter, but this route draws all its rows at once, so an incremental
  // drawing goes through the scaler even at equal size.
  if (state->s->width == state->c->dest_width && state->s->height == state->c->dest_height && !incremental)
    return Finish(params, state,
                  RenderUnscaledGraphic(canvas, data, destination, filter, state->s, state->c, params->transparentColor));
  if (incremental) {
    params->state = state;
    params->inProgress = 1;
    params->rowsDone = 0;
  }
  result = state->graphic->Init(canvas, data, destination, filter, state->s, state->c, params->transparentColor);
  if (result != NO_ERROR) return Finish(params, state, result);
  if (incremental && params->stream != nullptr) {
    // Init has passed over the rows above the crop, so the position to resume from is taken after
    // it.
    result = params->stream->Tell(&params->streamPosition);
    if (result != NO_ERROR) return Finish(params, state, result);
  }
  if (!incremental) params->rowsDone = 0;
  return Continue(params, state);
}

}  // namespace

BrmResult RenderGraphic(DGraphicParams* params, ICanvas* canvas, IGraphicData* data, graphicFilter* filter) {
  if (params == nullptr) return generalErrInvalidParameter;
  RasterState* state = nullptr;
  if (params->incremental) {
    state = params->inProgress ? static_cast<RasterState*>(params->state) : nullptr;
    if (params->cancel) return Finish(params, state, NO_ERROR);
    if (state != nullptr) return Continue(params, state);
  }
  if (canvas == nullptr) return Finish(params, nullptr, generalErrInvalidParameter);
  return Start(params, canvas, data, filter);
}

// Reads the canvas pixels under one destination row into a new block that the caller frees, also
// when the final canvas read fails. Entries off the canvas stay zero: with destination x -3, width
// and count 10 and a canvas 100 wide at 0, x0 is 0, x1 is 7 and offset is 3, so canvas columns 0
// to 6 fill entries 3 to 9.
BrmResult GetExistingRow(DRGBValue** out, unsigned count, ICanvas* canvas, unsigned row, DRect* destination) {
  if (out == nullptr || canvas == nullptr || destination == nullptr) return generalErrInvalidParameter;
  *out = nullptr;
  DRect area = {};
  BrmResult result = canvas->GetCanvasSize(&area);
  if (result != NO_ERROR) area = DRect{};
  const int64_t y = int64_t(row) + destination->y;
  if (y < 0 || y >= area.height) return generalErrIndexOutOfRange;
  if (result != NO_ERROR) return result;
  const int64_t x0 = std::max<int64_t>(destination->x, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(destination->x) + destination->width, int64_t(area.x) + area.width);
  auto* block = static_cast<DRGBValue*>(std::calloc(std::max(count, 1u), sizeof(DRGBValue)));
  if (block == nullptr) return generalErrMemoryError;
  *out = block;
  // The pixel of canvas column X lands at entry X - destination x; never beyond the block.
  const int64_t offset = x0 - destination->x;
  int64_t n = std::min<int64_t>(x1 - x0, int64_t(count) - offset);
  if (n <= 0 || offset < 0) return NO_ERROR;
  unsigned wanted = static_cast<unsigned>(n);
  return canvas->GetHorizontalScanLine(static_cast<unsigned>(y), static_cast<unsigned>(x0), &wanted, block + offset);
}

// Row r lands on canvas row y + r, or y + rows - 1 - r when flipped, and the bounds solve that for
// canvas rows 0 to height - 1. With 10 rows, y -3 and a canvas 5 high the range is [3, 8), flipped
// [2, 7). When nothing is visible, end equals first.
void VisibleRows(const DRect& destination, int64_t rows, bool flip, const DRect& area, int64_t* first, int64_t* end) {
  const int64_t low = flip ? rows - area.height + destination.y : -int64_t(destination.y);
  const int64_t high = flip ? rows + destination.y : int64_t(area.height) - destination.y;
  *first = std::max<int64_t>(low, 0);
  *end = std::max(*first, std::min<int64_t>(high, rows));
}

BrmResult RenderLine(DRGBValue* pixels, unsigned count, int x, int y, ICanvas* canvas) {
  if (pixels == nullptr || canvas == nullptr) return generalErrInvalidParameter;
  if (x < 0) {
    // Drops the pixels left of the canvas; negating in 64 bits keeps the smallest int from
    // overflowing.
    const unsigned skip = static_cast<unsigned>(-int64_t(x));
    if (skip >= count) return NO_ERROR;
    pixels += skip;
    count -= skip;
    x = 0;
  }
  if (y < 0) return NO_ERROR;
  return canvas->SetHorizontalScanLine(static_cast<unsigned>(y), static_cast<unsigned>(x), count, pixels);
}

// Each visible row is pulled from the source, blended over a copy of the canvas row beneath it and
// written back.
BrmResult RenderUnscaledGraphic(ICanvas* canvas, IGraphicData* data, DRect* destination, graphicFilter* filter,
                                RasterSample* s, RasterCrop* c, DRGBValue* transparent) {
  if (canvas == nullptr || data == nullptr || destination == nullptr || filter == nullptr || s == nullptr || c == nullptr)
    return generalErrInvalidParameter;
  const bool flip = filter->rotate180 || filter->flipVertical;
  TransparencyRange range = {};
  if (transparent != nullptr) range = MakeTransparencyRange(*transparent);
  DRect area = {};
  BrmResult result = canvas->GetCanvasSize(&area);
  if (result == NO_ERROR) result = data->SkipRows(static_cast<unsigned>(c->y));
  const int64_t width = c->dest_width;
  // Rows off the canvas are passed over undecoded; after the last visible one nothing more is read.
  int64_t visibleFirst = 0, visibleEnd = 0;
  VisibleRows(*destination, c->dest_height, flip, area, &visibleFirst, &visibleEnd);
  for (int64_t r = 0; r < visibleEnd && result == NO_ERROR; ++r) {
    if (r < visibleFirst) {
      result = data->SkipRows(static_cast<unsigned>(visibleFirst - r));
      // The loop's ++r then lands on visibleFirst, the row the source now stands at.
      r = visibleFirst - 1;
      continue;
    }
    DRGBValue* row = nullptr;
    DRGBValue* existing = nullptr;
    result = data->GetNextRow(&row, transparent);
    const int64_t destinationRow = flip ? int64_t(destination->height) - r - 1 : r;
    if (result == NO_ERROR && row == nullptr) result = generalErrUnknownError;
    if (result == NO_ERROR)
      result = GetExistingRow(&existing, static_cast<unsigned>(width), canvas, static_cast<unsigned>(destinationRow),
                              destination);
    if (result == NO_ERROR) {
      DRGBValue* source = row + c->x;
      if (transparent != nullptr) sample_mark_transparent(source, s->width, range);
      // Fully transparent pixels leave the canvas pixel as it was. rotate180 also mirrors the
      // columns: in a row 5 wide, source pixel 0 goes to entry 4.
      for (int64_t i = 0; i < width; ++i)
        if (source[i].flag != 255) BlendRasterPixel(source[i], &existing[filter->rotate180 ? width - 1 - i : i]);
      // Cuts the row to the canvas with the placing GetExistingRow used: at x -3 and width 10,
      // start is 3, count 7 and x 0.
      int64_t x = destination->x, start = 0, count = s->width;
      if (x < 0) {
        start = -x;
        count += x;
        x = 0;
      }
      count = std::min<int64_t>(count, int64_t(area.x) + area.width - x);
      const int64_t y = flip ? int64_t(destination->y) + s->height - 1 - r : int64_t(destination->y) + r;
      if (count > 0) result = RenderLine(existing + start, static_cast<unsigned>(count), static_cast<int>(x),
                                         static_cast<int>(y), canvas);
    }
    if (result == generalErrIndexOutOfRange) result = NO_ERROR;
    // Freed on each turn, as the row belongs to this loop even when it came with a failure.
    std::free(row);
    std::free(existing);
  }
  return result;
}

BrmResult TileRectWithGraphic(ICanvas* canvas, IGraphicData* data, DRect* rect, graphicFilter* filter,
                              DRGBValue* transparent) {
  if (canvas == nullptr || data == nullptr || rect == nullptr || filter == nullptr) return generalErrInvalidParameter;
  unsigned h = 0, w = 0;
  BrmResult result = data->GetSize(&h, &w, nullptr);
  if (result != NO_ERROR) return result;
  // A size of 0 would divide by zero in FloorDiv; one above 0x7FFFFFFF would not fit the ints of
  // tile.
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return NO_ERROR;
  DRect area = {};
  result = canvas->GetCanvasSize(&area);
  if (result != NO_ERROR) return result;
  // The cells of the rectangle that meet the canvas. The picture is drawn once, into the first cell that
  // lies wholly on the canvas when there is one (the rectangle's own corner when that does), else into
  // the first that meets it, and copied into the others; the canvas clips the copies at its edges.
  const int64_t right = int64_t(rect->x) + rect->width, bottom = int64_t(rect->y) + rect->height;
  const int64_t xEnd = std::min<int64_t>(right, int64_t(area.x) + area.width);
  const int64_t yEnd = std::min<int64_t>(bottom, int64_t(area.y) + area.height);
  // Steps to the last cell that starts at or left of the canvas edge, but never before the
  // rectangle's own corner: rect x -25, w 10 and area x 0 give 2 steps and firstX -5; rect x 7
  // gives -1, raised to 0, and firstX 7.
  const int64_t firstX = rect->x + std::max<int64_t>(0, FloorDiv(int64_t(area.x) - rect->x, w)) * int64_t(w);
  const int64_t firstY = rect->y + std::max<int64_t>(0, FloorDiv(int64_t(area.y) - rect->y, h)) * int64_t(h);
  if (firstX >= xEnd || firstY >= yEnd) return NO_ERROR;
  // When the canvas's left or top edge cuts the first cell, the next one is the candidate: firstX
  // -5 gives wholeX 5.
  const int64_t wholeX = firstX < area.x ? firstX + w : firstX, wholeY = firstY < area.y ? firstY + h : firstY;
  const bool whole = wholeX < xEnd && wholeY < yEnd && wholeX + w <= int64_t(area.x) + area.width &&
                     wholeY + h <= int64_t(area.y) + area.height;
  DRect tile = {static_cast<int>(whole ? wholeX : firstX), static_cast<int>(whole ? wholeY : firstY),
                static_cast<int>(w), static_cast<int>(h)};
  RasterCrop c = {};
  crop_init(&c, w, h, &tile, nullptr, area.x, area.width);
  if (c.width <= 0 || c.height <= 0) return NO_ERROR;
  RasterSample s = {};
  result = sample_init(&s, &c);
  if (result != NO_ERROR) return result;
  result = RenderUnscaledGraphic(canvas, data, &tile, filter, &s, &c, transparent);
  sample_free(&s);
  if (result != NO_ERROR) return result;
  for (int64_t y = firstY; y < yEnd; y += h)
    for (int64_t x = firstX; x < xEnd; x += w) {
      // This cell already holds the picture that the others are copied from.
      if (x == tile.x && y == tile.y) continue;
      DPoint to = {static_cast<int>(x), static_cast<int>(y)};
      result = canvas->CopyRect(nullptr, &tile, &to);
      if (result != NO_ERROR) return result;
    }
  return NO_ERROR;
}
