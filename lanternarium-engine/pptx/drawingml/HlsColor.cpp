// The integer hue-lightness-saturation model of colour transforms: hue, lightness and saturation
// 0 to 240, components 0 to 255, every division truncating.
#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"

#include <algorithm>

namespace lanternarium {
namespace {

// Scales the gap between the largest component and this one to 0 to 40, a sixth of the hue circle;
// adding d / 2 first rounds to nearest. With max 255, component 128 and d 255 it gives 5207 / 255
// = 20. The spread d must not be zero.
int HueDistance(int max, int component, int d) { return ((max - component) * 40 + d / 2) / d; }

}  // namespace

void ConvertBGRtoHLS(uint32_t color, int& hue, int& lightness, int& saturation) {
  const int r = static_cast<int>(color & 0xFF);
  const int g = static_cast<int>((color >> 8) & 0xFF);
  const int b = static_cast<int>((color >> 16) & 0xFF);
  const int max = std::max({r, g, b});
  const int min = std::min({r, g, b});
  lightness = ((max + min) * 240 + 255) / 510;
  if (max == min) {
    saturation = 0;
    // A grey has no hue, so 160 is a filler that ConvertHLStoBGR ignores when saturation is 0.
    // Returning here also keeps d from being zero below.
    hue = 160;
    return;
  }
  const int d = max - min;
  if (lightness <= 120)
    saturation = (d * 240 + (max + min) / 2) / (max + min);
  else
    saturation = (d * 240 + (510 - max - min) / 2) / (510 - max - min);
  const int rd = HueDistance(max, r, d), gd = HueDistance(max, g, d), bd = HueDistance(max, b, d);
  if (r == max)
    hue = bd - gd;
  else if (g == max)
    hue = 80 + rd - bd;
  else
    hue = 160 + gd - rd;
  // Reds leaning towards blue come out negative: r 255, g 0, b 128 gives 20 - 40 = -20, which
  // becomes 220.
  if (hue < 0) hue += 240;
  if (hue > 240) hue -= 240;
}

int HueToRGB(int p, int q, int hue) {
  // One turn is enough for the 80 that ConvertHLStoBGR adds to or takes from a hue of 0 to 240.
  if (hue < 0) hue += 240;
  if (hue > 240) hue -= 240;
  if (hue < 40) return p + ((q - p) * hue + 20) / 40;
  if (hue < 120) return q;
  if (hue < 160) return p + ((q - p) * (160 - hue) + 20) / 40;
  return p;
}

void ConvertHLStoBGR(int hue, int lightness, int saturation, uint32_t& color) {
  if (saturation == 0) {
    const uint32_t c = static_cast<uint32_t>(lightness * 255 / 240) & 0xFF;
    color = c | (c << 8) | (c << 16);
    return;
  }
  const int m2 = lightness <= 120 ? (lightness * (240 + saturation) + 120) / 240
                                  : lightness + saturation - (lightness * saturation + 120) / 240;
  const int m1 = 2 * lightness - m2;
  const auto component = [&](int h) {
    return static_cast<uint32_t>((HueToRGB(m1, m2, h) * 255 + 120) / 240) & 0xFF;
  };
  color = component(hue + 80) | (component(hue) << 8) | (component(hue - 80) << 16);
}

}  // namespace lanternarium
