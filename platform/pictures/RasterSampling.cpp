/*
 * Works out which part of the source a drawing uses and how far it is thinned before filtering,
 * and supplies the arithmetic for single pixels and filter weights. The crop comes first, then the
 * sample, which reads the crop's size, keeps a pointer to it and owns up to two index maps until
 * it is freed. The pixel functions share no state. They treat flag as transparency, 0 opaque and
 * 255 clear, so a pixel marked 255 later leaves the canvas untouched when blended.
 */
#include <cstdlib>
#include <cstring>

#include "platform/pictures/RasterTypes.h"

namespace {

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// For each of count sampled indices, its source index within length: i * length / count.
BrmResult MakeMap(int32_t count, int32_t length, int32_t** map) {
  *map = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
  if (*map == nullptr) return generalErrMemoryError;
  // The product needs 64 bits. With length 1000 and count 200, entry 199 is 995; the division
  // rounds down, so an entry stays below length.
  for (int32_t i = 0; i < count; ++i) (*map)[i] = static_cast<int32_t>(int64_t(i) * length / count);
  return NO_ERROR;
}

}  // namespace

BrmResult crop_init(RasterCrop* c, unsigned sourceWidth, unsigned sourceHeight, const DRect* destination,
                    const DRect* part, int, int) {
  std::memset(c, 0, sizeof(*c));
  if (part != nullptr) {
    c->x = part->x > 0 ? part->x : 0;
    c->y = part->y > 0 ? part->y : 0;
    // A part starting left of the source loses the overhang: x -10 and width 30 give right 20, x 0
    // and width 20. A part wholly outside ends with width 0.
    const int64_t right = int64_t(part->x) + part->width;
    const int64_t bottom = int64_t(part->y) + part->height;
    const int64_t w = (right < 0 ? 0 : (right < int64_t(sourceWidth) ? right : int64_t(sourceWidth))) - c->x;
    const int64_t h = (bottom < 0 ? 0 : (bottom < int64_t(sourceHeight) ? bottom : int64_t(sourceHeight))) - c->y;
    c->width = static_cast<int32_t>(w < 0 ? 0 : w);
    c->height = static_cast<int32_t>(h < 0 ? 0 : h);
  } else {
    c->width = sourceWidth > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(sourceWidth);
    c->height = sourceHeight > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(sourceHeight);
  }
  if (destination != nullptr) {
    c->dest_x = destination->x;
    c->dest_y = destination->y;
    c->dest_width = destination->width;
    c->dest_height = destination->height;
  }
  return NO_ERROR;
}

BrmResult sample_init(RasterSample* s, RasterCrop* c) {
  std::memset(s, 0, sizeof(*s));
  s->crop = c;
  s->width = c->width;
  s->height = c->height;
  BrmResult result = NO_ERROR;
  // Half of an odd size (117 to 58) is no shrink below half: it keeps the filter every halving uses, as
  // dropping the one spare source column would shift half the picture.
  if (c->dest_width > 0 && int64_t(c->width) > 2 * int64_t(c->dest_width) + 1) {
    s->flags |= kSampleColumns;
    s->width = 2 * c->dest_width;
    result = MakeMap(s->width, c->width, &s->x_map);
  }
  if (result == NO_ERROR && c->dest_height > 0 && int64_t(c->height) > 2 * int64_t(c->dest_height) + 1) {
    s->flags |= kSampleRows;
    s->height = 2 * c->dest_height;
    result = MakeMap(s->height, c->height, &s->y_map);
  }
  // The column map may already exist when the row map fails, so both are released.
  if (result != NO_ERROR) sample_free(s);
  return result;
}

void sample_free(RasterSample* s) {
  if (s == nullptr) return;
  std::free(s->x_map);
  std::free(s->y_map);
  s->x_map = s->y_map = nullptr;
}

TransparencyRange MakeTransparencyRange(const DRGBValue& color) {
  const int32_t channels[3] = {color.red, color.green, color.blue};
  TransparencyRange range = {};
  for (int i = 0; i < 3; ++i) {
    range.bounds[2 * i] = Clamp255(channels[i] - 9);
    range.bounds[2 * i + 1] = Clamp255(channels[i] + 9);
  }
  return range;
}

void sample_mark_transparent(DRGBValue* row, int64_t count, const TransparencyRange& range) {
  const int32_t* b = range.bounds;
  for (int64_t i = 0; i < count; ++i) {
    DRGBValue& p = row[i];
    if (p.red >= b[0] && p.red <= b[1] && p.green >= b[2] && p.green <= b[3] && p.blue >= b[4] && p.blue <= b[5])
      p.flag = 255;
  }
}

void BlendRasterPixel(const DRGBValue& pixel, DRGBValue* target) {
  const unsigned a = pixel.flag;
  if (a == 255) return;
  if (a == 0) {
    *target = DRGBValue{0, pixel.red, pixel.green, pixel.blue};
    return;
  }
  // With a 128 over an opaque target, L is 32640. Colour 200 over 100 gives (25400 + 127 + 12800)
  // / 255 = 150, and the flag becomes 128 - 128 = 0, so an opaque canvas stays opaque.
  const unsigned L = (255u - target->flag) * a;
  auto mix = [&](unsigned c, unsigned dc) { return static_cast<uint8_t>((c * (255u - a) + 127u + dc * L / 255u) / 255u); };
  target->red = mix(pixel.red, target->red);
  target->green = mix(pixel.green, target->green);
  target->blue = mix(pixel.blue, target->blue);
  target->flag = static_cast<uint8_t>(a - (L + 127u) / 255u);
}

float triangle_filter(float x) {
  if (x >= -1.0f && x < 0.0f) return 1.0f + x;
  if (x >= 0.0f && x < 1.0f) return 1.0f - x;
  return 0.0f;
}

float mitchell_filter(float x) {
  const float ax = x < 0.0f ? -x : x;
  // The two pieces meet at 1/18 for ax 1, and the outer one reaches 0 at ax 2.
  if (ax < 1.0f) return 8.0f / 9.0f + x * x * ((7.0f / 6.0f) * ax - 2.0f);
  if (ax < 2.0f) return 16.0f / 9.0f + ax * ((2.0f - (7.0f / 18.0f) * ax) * ax - 10.0f / 3.0f);
  return 0.0f;
}
