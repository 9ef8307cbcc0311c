/*
 * Turns the anchors and properties of a shape into the numbers a canvas draws with. The functions
 * share no state, and only the group adjustment writes to a shape. For a shape inside groups that
 * adjustment has to come first, since ShapePixelRect and GetArrowHead read the anchor as it
 * stands. GetGradientForm takes an angle but uses only whether it is zero.
 */
#include "lanternarium-engine/render/SlideShapeGeometry.h"

#include <cmath>
#include <cstdlib>

namespace lanternarium {

// The product is formed in 64 bits and only the quotient is narrowed. At a scale of 1/6, 100 gives
// 16 and -100 gives -16.
int32_t ScaleToPixels(int32_t value, const DRatio& scale) {
  if (scale.denominator == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(scale.numerator) * value / scale.denominator);
}

DRect ShapePixelRect(const ShapeRect& anchor, const DRatio& scale, bool zeroToOne) {
  DRect r{};
  r.x = static_cast<int16_t>(ScaleToPixels(anchor.left, scale));
  r.y = static_cast<int16_t>(ScaleToPixels(anchor.top, scale));
  // The right and bottom edges count as part of the shape, hence the + 1: an anchor from 0 to 575
  // at 1/8 gives 576 / 8 = 72 pixels, where 575 would give 71. The size is scaled by itself and
  // not taken from the scaled edges.
  r.width = static_cast<int16_t>(ScaleToPixels(anchor.right + 1 - anchor.left, scale));
  r.height = static_cast<int16_t>(ScaleToPixels(anchor.bottom + 1 - anchor.top, scale));
  if (zeroToOne) {
    if (r.width == 0) r.width = 1;
    if (r.height == 0) r.height = 1;
  }
  return r;
}

uint32_t PenWidthFromEmu(uint32_t emu, const DRatio& scale) {
  // Parts of a point are dropped before scaling: 25400 EMU is 2 points or 16 slide units, 2 pixels
  // at 1/6, while 9525 EMU is 0 points and gives a width of 0.
  const auto points = static_cast<uint16_t>(static_cast<int64_t>(emu / 12700.0));
  return static_cast<uint32_t>(ScaleToPixels(points * 8, scale));
}

// Walks from the innermost group outward, applying one group's mapping to the result of the last.
// A group rectangle from 0 to 100 with an anchor from 200 to 400 takes a shape edge at 10 to 20 by
// scaling and to 220 by the shift. Groups themselves are left as they are, and so is a shape whose
// direct parent has no anchor.
void AdjustGroupAndShapeAnchors(const ShapeRenderData* parent, ShapeRenderData* shape) {
  if (shape == nullptr || (shape->shapeFlags & kShapeFlagGroup) != 0 || parent == nullptr) return;
  if ((parent->contentFlags & kShapeHasAnchor) == 0) return;
  // Links are followed a bounded number of times, so a damaged parent chain cannot loop.
  int depth = 0;
  for (const ShapeRenderData* group = parent; group != nullptr && depth < 64; group = group->parent, ++depth) {
    if ((group->contentFlags & kShapeHasGroupRect) == 0) continue;
    const ShapeRect& g = group->groupRect;
    const ShapeRect& a = group->anchor;
    const int32_t groupWidth = g.right - g.left, groupHeight = g.bottom - g.top;
    const int32_t anchorWidth = a.right - a.left, anchorHeight = a.bottom - a.top;
    // Empty or reversed rectangles are skipped, which also keeps a zero divisor out of the scaling
    // below.
    if (groupWidth <= 0 || groupHeight <= 0 || anchorWidth <= 0 || anchorHeight <= 0) continue;
    ShapeRect& s = shape->anchor;
    if (anchorWidth != groupWidth || anchorHeight != groupHeight) {
      // Scaling is done about the group rectangle's corner and so has to precede the shift, which
      // moves the edges out of the group's coordinates.
      s.left = static_cast<int16_t>(g.left + (s.left - g.left) * anchorWidth / groupWidth);
      s.right = static_cast<int16_t>(g.left + (s.right - g.left) * anchorWidth / groupWidth);
      s.top = static_cast<int16_t>(g.top + (s.top - g.top) * anchorHeight / groupHeight);
      s.bottom = static_cast<int16_t>(g.top + (s.bottom - g.top) * anchorHeight / groupHeight);
    }
    if (a.top != g.top || a.left != g.left) {
      const int32_t dx = a.left - g.left, dy = a.top - g.top;
      s.left = static_cast<int16_t>(s.left + dx);
      s.right = static_cast<int16_t>(s.right + dx);
      s.top = static_cast<int16_t>(s.top + dy);
      s.bottom = static_cast<int16_t>(s.bottom + dy);
    }
  }
}

int32_t GradientAngle(const ShapeRenderData& shape) {
  if (!PropSet(shape, kSlotFillAngle) || PropValue(shape, kSlotFillAngle) == 0) return 0;
  const double degrees = static_cast<int32_t>(PropValue(shape, kSlotFillAngle)) / 65536.0;
  // For 45 degrees, -4500 hundredths wrap to 31500, which is 3150 tenths, and 3600 - 3150 gives
  // 450. Hundredths from 35995 up round to 3600 tenths, which the last modulo turns into 0.
  int64_t hundredths = static_cast<int64_t>(-degrees * 100) % 36000;
  if (hundredths < 0) hundredths += 36000;
  const int64_t tenths = (hundredths + 5) / 10;
  int64_t angle = (3600 - tenths) % 3600;
  if (angle < 0) angle += 3600;
  return static_cast<int32_t>(angle);
}

GradientForm GetGradientForm(const ShapeRenderData& shape, int32_t angle) {
  GradientForm form{0, 0, 0, angle != 0};
  if (PropSet(shape, kSlotFillFocus) && PropValue(shape, kSlotFillFocus) != 0) {
    const auto focus = static_cast<int32_t>(PropValue(shape, kSlotFillFocus));
    const int32_t magnitude = std::abs(focus);
    form.style = magnitude >= 41 && magnitude <= 59 ? 1 : 0;
    form.focusA = form.focusB = static_cast<uint16_t>(magnitude);
    // Each of the three conditions turns the colour order round once. At angle 0 a focus of 100
    // swaps, -100 does not, and 50 does not either because style 1 adds a second turn.
    form.swap = (angle == 0) ^ (focus < 0) ^ (form.style == 1);
  }
  const uint32_t type = PropSet(shape, kSlotFillType) ? PropValue(shape, kSlotFillType) : 0;
  if (type == 5) {
    form.style = 5;
    // Only whether the property is set counts here, not its value.
    form.focusA = PropSet(shape, kSlotFillToRight) ? 100 : 0;
    form.focusB = PropSet(shape, kSlotFillToBottom) ? 100 : 0;
    form.swap = !form.swap;
  } else if (type == 6) {
    form.style = 5;
    form.focusA = form.focusB = 50;
    form.swap = !form.swap;
  }
  return form;
}

namespace {

uint32_t ArrowSize(const ShapeRenderData& shape, int slot) {
  const uint32_t code = PropSet(shape, slot) ? PropValue(shape, slot) : 1;
  return code == 0 ? 48 : code == 2 ? 112 : 80;
}

}  // namespace

ArrowHead GetArrowHead(const ShapeRenderData& shape, const DRatio& scale, bool isStart) {
  ArrowHead head{0, {}};
  const int headSlot = isStart ? kSlotLineStartArrowhead : kSlotLineEndArrowhead;
  const uint32_t type = PropSet(shape, headSlot) ? PropValue(shape, headSlot) : 0;
  if (type == 0) return head;
  uint32_t width = ArrowSize(shape, isStart ? kSlotLineStartArrowWidth : kSlotLineEndArrowWidth);
  uint32_t length = ArrowSize(shape, isStart ? kSlotLineStartArrowLength : kSlotLineEndArrowLength);
  if (PropSet(shape, kSlotLineWidth)) {
    const auto extra = static_cast<uint32_t>(PropValue(shape, kSlotLineWidth) / 12700.0 * 2);
    width += extra;
    length += extra;
  }
  const ShapeRect& a = shape.anchor;
  const DPoint start{a.left, a.top}, end{a.right, a.bottom};
  const DPoint tip = isStart ? start : end;
  const DPoint other = isStart ? end : start;
  const double dx = other.x - tip.x, dy = other.y - tip.y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  // asin gives only -90 to 90 degrees and does not tell left from right, so the angle is completed
  // below from the anchor's corners.
  const int theta = distance > 0 ? static_cast<int>(std::asin(dy / distance) * 180.0 / 3.14159265) : 0;
  // head.count is still 0 here, so a zero denominator yields no arrowhead instead of a division by
  // zero in unit.
  if (scale.denominator == 0) return head;
  const auto unit = [&](uint32_t v) {
    return static_cast<int32_t>(static_cast<uint64_t>(static_cast<uint32_t>(scale.numerator)) * 8 * v /
                                static_cast<uint32_t>(scale.denominator));
  };
  const int32_t sign = isStart ? -1 : 1;
  const int32_t L = sign * unit(length), W = sign * unit(width / 2), H = sign * unit(length / 2);
  DPoint pts[4];
  unsigned count = 0;
  pts[count++] = tip;
  if (type == 3 || type == 4) {
    pts[count++] = DPoint{tip.x + H, tip.y + W};
    pts[count++] = DPoint{tip.x + L, tip.y};
    pts[count++] = DPoint{tip.x + H, tip.y - W};
  } else {
    pts[count++] = DPoint{tip.x + L, tip.y + W};
    pts[count++] = DPoint{tip.x + L, tip.y - W};
  }
  int angle = 0;
  if (!isStart) {
    angle = a.left <= a.right ? 180 - theta : theta;
  } else if (a.left <= a.right) {
    angle = theta + 180;
  } else {
    angle = a.top == a.bottom ? theta : a.top < a.bottom ? theta + 270 : theta + 90;
  }
  const double radians = angle * 3.14159265 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  for (unsigned i = 1; i < count; ++i) {
    const double px = pts[i].x - tip.x, py = pts[i].y - tip.y;
    pts[i].x = tip.x + static_cast<int>(px * c - py * s);
    pts[i].y = tip.y + static_cast<int>(py * c + px * s);
  }
  for (unsigned i = 0; i < count; ++i) {
    head.points[i] = DPoint{ScaleToPixels(pts[i].x, scale), ScaleToPixels(pts[i].y, scale)};
  }
  head.count = count;
  return head;
}

bool GetPictureCrop(const ShapeRenderData& shape, unsigned w, unsigned h, DRect* crop) {
  const auto value = [&](int slot) -> uint32_t {
    if (!PropSet(shape, slot)) return 0;
    const auto v = static_cast<int32_t>(PropValue(shape, slot));
    return v < 0 ? 0 : static_cast<uint32_t>(v);
  };
  const uint32_t top = value(kSlotCropFromTop), bottom = value(kSlotCropFromBottom);
  const uint32_t left = value(kSlotCropFromLeft), right = value(kSlotCropFromRight);
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return false;
  *crop = DRect{0, 0, static_cast<int>(w), static_cast<int>(h)};
  const auto cut = [](uint32_t first, uint32_t second, int extent, int* origin, int* size) {
    // Crops are fractions of 0x10000. For 200 pixels, 0x4000 and 0x2000 cut 50 and 25, leaving an
    // origin of 50 and a size of 125. When both together reach the whole extent the size becomes
    // 0, and GetPictureCrop still returns true.
    if (static_cast<uint64_t>(first) + second >= 0x10000) {
      *size = 0;
      return;
    }
    const int a = static_cast<int>(static_cast<float>(extent) * first / 65536.0f);
    const int b = static_cast<int>(static_cast<float>(extent) * second / 65536.0f);
    *origin += a;
    *size -= a + b;
  };
  cut(top, bottom, static_cast<int>(h), &crop->y, &crop->height);
  cut(left, right, static_cast<int>(w), &crop->x, &crop->width);
  return true;
}

void ApplyColorModifiers(uint32_t colour, uint8_t* red, uint8_t* green, uint8_t* blue) {
  uint32_t c[3] = {*red, *green, *blue};
  const uint32_t p = (colour >> 16) & 0xFF;
  if ((colour & 0x8000) != 0) {
    const uint32_t grey = (77 * c[0] + 151 * c[1] + 28 * c[2]) >> 8;
    c[0] = c[1] = c[2] = grey;
  }
  const uint32_t operation = (colour >> 8) & 0xF;
  for (uint32_t& v : c) {
    switch (operation) {
      // Dividing by 256 and not 255 makes even p = 255 darken slightly: 200 becomes 199.
      case 1: v = v * p >> 8; break;
      case 2: v = (p * v + (255 - p) * 255) >> 8; break;
      case 3: v = v + p > 255 ? 255 : v + p; break;
      // The comparison keeps the unsigned subtraction from wrapping below 0.
      case 4: v = v > p ? v - p : 0; break;
      case 5: v = p > v ? p - v : 0; break;
      case 6: v = v >= p ? 255 : 0; break;
      default: break;
    }
    if ((colour & 0x4000) != 0) v ^= 0x80;
    if ((colour & 0x2000) != 0) v = 255 - v;
  }
  *red = static_cast<uint8_t>(c[0]);
  *green = static_cast<uint8_t>(c[1]);
  *blue = static_cast<uint8_t>(c[2]);
}

}  // namespace lanternarium
