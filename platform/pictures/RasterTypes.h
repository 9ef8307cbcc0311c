// The records the raster pipeline works with: the drawing's orientation, the used part of the source
// and the source as the filters see it.
#pragma once

#include <cstdint>

#include "platform/core/RGBValue.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

// rotate180: the first row delivered goes to the bottom, the first pixel of a row to its right end.
// flipVertical: the first row delivered goes to the bottom; columns keep their order. rotate180 decides
// when both are set.
struct graphicFilter {
  uint32_t rotate180;
  uint32_t flipVertical;
};

// The used part of the source and the destination rectangle.
struct RasterCrop {
  int32_t width;
  int32_t height;
  int32_t x;
  int32_t y;
  int32_t dest_x;
  int32_t dest_y;
  int32_t dest_width;
  int32_t dest_height;
};

// The source as the filters see it: a shrink to less than half size (beyond the rounding of an odd size)
// is first point-sampled to twice the destination size.
struct RasterSample {
  int32_t width;
  int32_t height;
  RasterCrop* crop;
  uint8_t flags;   // bit 0: columns pre-sampled; bit 1: rows pre-sampled
  int32_t* x_map;  // source column within the crop of each sampled column
  int32_t* y_map;  // source row within the crop of each sampled row
  int32_t next_y;  // next sampled row to fetch when rows are pre-sampled
};

constexpr uint8_t kSampleColumns = 1;
constexpr uint8_t kSampleRows = 2;

// The colours within 9 steps of a transparent colour in every channel: red low, red high, green low,
// green high, blue low, blue high.
struct TransparencyRange {
  int32_t bounds[6];
};

// Fills the crop from the source size, the destination and the part of the source to draw (null for
// all of it). The two trailing integers are not used. Always 0.
BrmResult crop_init(RasterCrop* c, unsigned sourceWidth, unsigned sourceHeight, const DRect* destination,
                    const DRect* part, int, int);
// Fills the sample and its maps; 0 or generalErrMemoryError.
BrmResult sample_init(RasterSample* s, RasterCrop* c);
// Frees the maps and sets them to null.
void sample_free(RasterSample* s);

TransparencyRange MakeTransparencyRange(const DRGBValue& color);
// Marks the first count pixels whose colour lies within the range as fully transparent.
void sample_mark_transparent(DRGBValue* row, int64_t count, const TransparencyRange& range);

// Blends a picture pixel over a canvas pixel: flag 0 replaces it, flag 255 leaves it (the caller never
// passes such a pixel), values between mix by the product of both transparencies.
void BlendRasterPixel(const DRGBValue& pixel, DRGBValue* target);

float triangle_filter(float x);
// The Mitchell-Netravali cubic with B = C = 1/3.
float mitchell_filter(float x);
