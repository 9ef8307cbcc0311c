/*
 * Keeps the drawing state that a metafile's records share and turns it into canvas calls. The Make
 * methods build a pen, brush or font, make it current and store it in the object table, from which
 * SelectStoredObject brings it back. SetCanvasProperties converts the current objects to the
 * canvas's own style numbers, and the Render methods fill in the brush's colour and outline in the
 * pen's by switching the single foreground colour. Lengths are scaled by the window, pixel size
 * and destination: pens when they are made, fonts when they are used.
 */
#include "platform/metafiles/DMFPlayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/canvas/CanvasTypes.h"
#include "platform/fonts/IBrmFontManager.h"
#include "platform/metafiles/DPointerStream.h"

DMFPlayer::DMFPlayer() {
  std::memset(&currentFont, 0, sizeof(currentFont));
  currentFont.height = 12;
  currentFont.width = 12;
  std::strcpy(currentFont.faceName, "Times New Roman");
  dc = wmfDC_t{};
  dc.windowExtX = 1024;
  dc.windowExtY = 1024;
}

DMFPlayer::~DMFPlayer() { savedContexts.Empty(); }

// The file's colours have red in the low byte: 0x00336699 becomes 0, 0x99, 0x66, 0x33, with the
// top byte first.
DRGBValue DMFPlayer::ConvertColor(unsigned int colorref) {
  return DRGBValue{uint8_t(colorref >> 24), uint8_t(colorref), uint8_t(colorref >> 8), uint8_t(colorref >> 16)};
}

// The caller must fill in brush beforehand, as SetCanvasProperties does with zeros: a style
// without a case keeps the style it finds there and picks the colour by it, and a hatch above 5
// leaves the hatch as it was.
BrmResult DMFPlayer::ConvertBrush(DBrush* brush, DRGBValue* colour) {
  if (brush == nullptr || colour == nullptr) return generalErrInvalidParameter;
  // Indexed by the metafile's hatch number; the canvas numbers the two diagonals the other way
  // round, so 2 and 3 swap.
  static const uint16_t kHatches[6] = {0, 1, 3, 2, 4, 5};
  switch (currentBrush.style) {
    case 0:
      brush->style = 1;
      *colour = ConvertColor(currentBrush.color);
      break;
    case 1:
    case 5:
    case 6:
    case 8:
      brush->style = 0;
      *colour = ConvertColor(backgroundColor);
      break;
    case 2:
      brush->style = 2;
      if (currentBrush.hatch < 6) brush->hatch = kHatches[currentBrush.hatch];
      *colour = ConvertColor(currentBrush.color);
      break;
    default:
      *colour = ConvertColor(brush->style != 0 ? currentBrush.color : backgroundColor);
      break;
  }
  return NO_ERROR;
}

namespace {

unsigned ToUnsignedLength(double value) {
  // Written as a negated test so that a value that is not a number also gives 0, along with zero
  // and negatives. Converting a double outside the unsigned range is undefined, hence the upper
  // limit; 3.9 gives 3.
  if (!(value > 0)) return 0;
  if (value >= double(std::numeric_limits<unsigned>::max())) return std::numeric_limits<unsigned>::max();
  return unsigned(value);
}

}  // namespace

BrmResult DMFPlayer::ConvertPen(DPen* pen, DRGBValue* colour) {
  if (pen == nullptr || colour == nullptr) return generalErrInvalidParameter;
  // Only the low four bits hold the line style; higher bits carry caps and joins. 0x0201, a dashed
  // pen with flat caps, is read as 1 and becomes canvas style 2. Metafile style 5, no pen, becomes
  // 0.
  switch (currentPen.style & 0x0F) {
    case 1:
      pen->style = 2;
      break;
    case 2:
    case 8:
      pen->style = 3;
      break;
    case 3:
    case 4:
      pen->style = 4;
      break;
    case 5:
      pen->style = 0;
      break;
    default:
      pen->style = 1;
      break;
  }
  pen->width = ToUnsignedLength(currentPen.width);
  pen->height = ToUnsignedLength(currentPen.height);
  if (pen->width == 0 || pen->height == 0) pen->style = 0;
  *colour = ConvertColor(currentPen.color);
  return NO_ERROR;
}

// bold and italic are only ever set to true here, so the caller has to start them at false. The
// height is mapped at each call, so it follows the transform in force when text is drawn.
BrmResult DMFPlayer::ConvertFont(VString* name, IBrmFontManager::FontKind* kind, double* height, bool* bold,
                                 bool* italic) {
  if (name == nullptr || kind == nullptr || height == nullptr || bold == nullptr || italic == nullptr)
    return generalErrInvalidParameter;
  currentFont.faceName[31] = 0;
  BrmResult result = name->SetString(currentFont.faceName, unsigned(std::strlen(currentFont.faceName)),
                                     VString::kEncodingWindows1252);
  if (result != NO_ERROR) return result;
  switch (currentFont.pitchAndFamily & 0xF0) {
    case 0x10:
      *kind = IBrmFontManager::kFontKindSerif;
      break;
    case 0x30:
      *kind = IBrmFontManager::kFontKindFixedPitch;
      break;
    case 0x50:
      *kind = IBrmFontManager::kFontKindSymbol;
      break;
    default:
      *kind = IBrmFontManager::kFontKindSansSerif;
      break;
  }
  *height = TranslateHeight(double(currentFont.height));
  if (currentFont.weight >= 500) *bold = true;
  if (currentFont.italic != 0) *italic = true;
  return NO_ERROR;
}

// The brush and the pen share the canvas's foreground colour, so the pen must come second: lines
// and polylines are drawn straight after this call and rely on its colour being left in place. A
// font without a name leaves the canvas's font as it was.
BrmResult DMFPlayer::SetCanvasProperties(ICanvas* target) {
  if (target == nullptr) return generalErrInvalidParameter;
  DBrush brush = {0, 0};
  DRGBValue colour = {0, 0, 0, 0};
  ConvertBrush(&brush, &colour);
  BrmResult result = target->SetBrush(&brush.style, &brush.hatch);
  if (result == NO_ERROR) result = target->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  DPen pen = {0, 0, 0};
  ConvertPen(&pen, &colour);
  result = target->SetPen(&pen.style, pen.width, pen.height);
  if (result == NO_ERROR) result = target->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  VString name;
  IBrmFontManager::FontKind kind = IBrmFontManager::kFontKindNone;
  double height = 0;
  bool bold = false, italic = false;
  result = ConvertFont(&name, &kind, &height, &bold, &italic);
  if (result != NO_ERROR) return result;
  char text[32] = {0};
  name.GetString(text, sizeof(text));
  if (text[0] == 0) return NO_ERROR;
  DFontSpec spec = {&name, IBrmFontManager::kCharSetLatin, kind, int32_t(std::min(ToUnsignedLength(height), 0x7FFFFFFFu)),
                    bold, italic, 1.0f};
  bool exact = false;
  return target->SetFont(spec, &exact);
}

DFillMode DMFPlayer::GetFillMode() const { return polyFillMode == 2 ? kFillModeWinding : kFillModeAlternate; }

// Points per logical unit of each metric or English mapping mode. Mode 2 counts in tenths of a
// millimetre, and 0.1 / 25.4 * 72 is 0.28346; mode 6 counts in twentieths of a point, 0.05.
// MakePen scales pen widths by this.
double DMFPlayer::PixelSize() const {
  switch (mappingMode) {
    case 2:
      return 0.2834645669291339;
    case 3:
      return 0.02834645669291339;
    case 4:
      return 0.72;
    case 5:
      return 0.07200000000000001;
    case 6:
      return 0.05;
    default:
      return 1.0;
  }
}

namespace {

// A thin length such as 0.3 becomes 1 instead of being cut to 0 later, while an exact 0 stays 0.
double AtLeastOne(double w) { return (w < 1 && w != 0) ? 1.0 : w; }

}  // namespace

// Takes a length, so neither the window's origin nor the transform's offset is added. With a
// destination width of 200, a pixel width of 25 and an extent of 10000, 40 gives 200 * 1000 /
// 10000 = 20.
double DMFPlayer::TranslateWidth(double w) const {
  if (dc.transformOn) w *= dc.transform.eM11;
  w = double(destination.width) * (w * pixelWidth) / double(dc.windowExtX);
  if (dc.scaleOn) w *= dc.horizontalScale;
  return AtLeastOne(w);
}

double DMFPlayer::TranslateHeight(double h) const {
  if (dc.transformOn) h *= dc.transform.eM22;
  h = double(destination.height) * (h * pixelHeight) / double(dc.windowExtY);
  if (dc.scaleOn) h *= dc.verticalScale;
  return AtLeastOne(h);
}

BrmResult DMFPlayer::ModifyWorldTransform(wmfXform_t* xform, const wmfXform_t* with, unsigned int mode) {
  if (xform == nullptr) return generalErrInvalidParameter;
  if (mode == 1) {
    *xform = wmfXform_t{1, 0, 0, 1, 0, 0};
    return NO_ERROR;
  }
  if ((mode != 2 && mode != 3) || with == nullptr) return NO_ERROR;
  // The left factor acts on a point first, so mode 2 puts the new transform before the present one
  // and mode 3 after it. Adding an offset of 10 to a scale of 2 gives eDx = 20 in mode 2 and 10 in
  // mode 3. One of the two refers to xform itself, so the product is finished before it is stored.
  const wmfXform_t& a = mode == 2 ? *with : *xform;
  const wmfXform_t& b = mode == 2 ? *xform : *with;
  // [a11 a12 0; a21 a22 0; adx ady 1] x [b11 b12 0; b21 b22 0; bdx bdy 1]
  const wmfXform_t product = {a.eM11 * b.eM11 + a.eM12 * b.eM21,
                              a.eM11 * b.eM12 + a.eM12 * b.eM22,
                              a.eM21 * b.eM11 + a.eM22 * b.eM21,
                              a.eM21 * b.eM12 + a.eM22 * b.eM22,
                              a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx,
                              a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
  *xform = product;
  return NO_ERROR;
}

BrmResult DMFPlayer::MassageDestRect(DRect* rect, ICanvas* target) {
  if (rect == nullptr || target == nullptr) return generalErrInvalidParameter;
  DRect c = {0, 0, 0, 0};
  const BrmResult result = target->GetCanvasSize(&c);
  if (result != NO_ERROR) return result;
  if (rect->x < c.x) rect->x = c.x;
  // Measured from the left edge already adjusted above, so that step has to come first. On a
  // canvas from 0 to 100, x = 80 with width 50 is cut to width 20. The sums are in 64 bits because
  // the edges may exceed an int.
  if (int64_t(rect->x) + rect->width > int64_t(c.x) + c.width) rect->width = int(int64_t(c.x) + c.width - rect->x);
  if (rect->y < c.y) rect->y = c.y;
  if (int64_t(rect->y) + rect->height > int64_t(c.y) + c.height)
    rect->height = int(int64_t(c.y) + c.height - rect->y);
  return NO_ERROR;
}

// Later records name objects by slot, so entries are never moved: the lowest free slot is reused,
// and the table grows only when none is free, up to kMaxObjects.
BrmResult DMFPlayer::AddToObjectList(const wmfObject_t* object, unsigned int* index) {
  if (object == nullptr || index == nullptr) return generalErrInvalidParameter;
  const uint32_t count = objects.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    wmfObject_t entry;
    if (objects.GetItem(i, &entry) == NO_ERROR && entry.kind == kWmfObjectFree) {
      *index = i;
      return objects.SetItem(i, *object);
    }
  }
  if (count >= kMaxObjects) return generalErrIndexOutOfRange;
  *index = count;
  return objects.AddItem(*object);
}

BrmResult DMFPlayer::GetMaximumWinExtent(int x1, int y1, int x2, int y2) {
  if (mappingMode == 3) y1 = int(-int64_t(y1) > INT32_MAX ? INT32_MAX : -int64_t(y1));
  // The extents only grow: from 1024, a span of 3000 raises them to 3000 and a span of 500 changes
  // nothing. The difference of two ints may not fit in an int, so it is taken in 64 bits.
  const int64_t spanX = std::llabs(int64_t(x1) - x2);
  const int64_t spanY = std::llabs(int64_t(y1) - y2);
  if (spanX > dc.windowExtX) dc.windowExtX = int32_t(std::min<int64_t>(spanX, INT32_MAX));
  if (spanY > dc.windowExtY) dc.windowExtY = int32_t(std::min<int64_t>(spanY, INT32_MAX));
  return NO_ERROR;
}

// Cuts towards zero, so 59.9 gives 59 and -2.7 gives -2. Out-of-range conversions are undefined,
// hence the limits, and a value that is not a number needs its own test because it fails both
// comparisons.
int DMFPlayer::ToCanvas(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(INT32_MAX)) return INT32_MAX;
  if (value <= double(INT32_MIN)) return INT32_MIN;
  return int(value);
}

// The width is mapped now, so a later change of transform or window doesn't alter this pen. It
// gets separate horizontal and vertical sizes since the two scales can differ. The pen becomes
// current even when the table is full.
void DMFPlayer::MakePen(uint16_t style, int32_t logicalWidth, uint32_t color) {
  const double w = double(logicalWidth < 1 ? 1 : logicalWidth) * std::fabs(PixelSize());
  wmfObject_t object;
  std::memset(&object, 0, sizeof(object));
  object.kind = kWmfObjectPen;
  object.pen = wmfPen_t{style, TranslateWidth(w), TranslateHeight(w), color};
  currentPen = object.pen;
  unsigned slot = 0;
  AddToObjectList(&object, &slot);
}

void DMFPlayer::MakeBrush(uint16_t style, uint32_t color, uint16_t hatch) {
  wmfObject_t object;
  std::memset(&object, 0, sizeof(object));
  object.kind = kWmfObjectBrush;
  object.brush = wmfBrush_t{style, hatch, color};
  currentBrush = object.brush;
  unsigned slot = 0;
  AddToObjectList(&object, &slot);
}

void DMFPlayer::MakeFont(const wmfFont_t& font) {
  wmfObject_t object;
  std::memset(&object, 0, sizeof(object));
  object.kind = kWmfObjectFont;
  object.font = font;
  object.font.faceName[31] = 0;
  currentFont = object.font;
  unsigned slot = 0;
  AddToObjectList(&object, &slot);
}

void DMFPlayer::SelectStoredObject(uint32_t index) {
  wmfObject_t entry;
  if (objects.GetItem(index, &entry) != NO_ERROR) return;
  if (entry.kind == kWmfObjectPen) currentPen = entry.pen;
  if (entry.kind == kWmfObjectBrush) currentBrush = entry.brush;
  if (entry.kind == kWmfObjectFont) currentFont = entry.font;
}

// Only the slot is marked free. The current pen, brush and font are copies, so an object deleted
// while selected stays in effect.
BrmResult DMFPlayer::FreeObject(uint32_t index) {
  wmfObject_t entry;
  const BrmResult result = objects.GetItem(index, &entry);
  if (result != NO_ERROR) return result;
  entry.kind = kWmfObjectFree;
  return objects.SetItem(index, entry);
}

BrmResult DMFPlayer::DrawText(const char* text, unsigned bytes, VString::EncodeType encoding, unsigned count,
                              DPoint* at) {
  // Leaves the pen's colour as the foreground, so the text colour has to be set after it.
  SetCanvasProperties(canvas);
  DRGBValue colour = ConvertColor(textColor);
  BrmResult result = canvas->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  VString string;
  result = string.SetString(text, bytes, encoding);
  if (result != NO_ERROR) return result;
  return canvas->DrawCharsAt(&string, 0, count, at);
}

BrmResult DMFPlayer::DrawEmbeddedBitmap(uint8_t* dib, unsigned size, const DRect& rect) {
  DPointerStream stream;
  BrmResult result = stream.Init(dib, size);
  if (result != NO_ERROR) return result;
  DRect target = rect;
  DGraphicParams params = {};
  params.type = 2;
  params.stream = &stream;
  params.destRect = &target;
  params.rotate180 = 1;
  return canvas->RenderGraphic(&params);
}

BrmResult DMFPlayer::SetTextAlign(uint32_t flags) {
  CanvasTextAnchorPoint anchor = kTextAnchorTop;
  // The baseline flag 0x18 contains the bottom flag 8, so it has to be tested first.
  if ((flags & 0x18) == 0x18)
    anchor = kTextAnchorBaseline;
  else if (flags & 8)
    anchor = kTextAnchorBottom;
  return canvas->SetTextAnchorPoint(anchor);
}

namespace {

// The background colour for a brush that is not solid; its result is not checked.
void SetBrushBackground(const DMFPlayer& player, ICanvas* target) {
  if (player.currentBrush.style == 0) return;
  DRGBValue colour = DMFPlayer::ConvertColor(player.backgroundColor);
  target->SetBackgroundColor(&colour);
}

BrmResult SetForeground(uint32_t colorref, ICanvas* target) {
  DRGBValue colour = DMFPlayer::ConvertColor(colorref);
  return target->SetForegroundColor(&colour);
}

}  // namespace

// The fill comes before the outline so that it doesn't cover it; the other Render methods that
// fill keep the same order.
BrmResult DMFPlayer::RenderRect(DRect* rect, ICanvas* target) {
  if (backgroundMode == 2) SetBrushBackground(*this, target);
  BrmResult result = SetForeground(currentBrush.color, target);
  if (result == NO_ERROR) result = target->FillRect(rect, 0);
  if (result == NO_ERROR) result = SetForeground(currentPen.color, target);
  return result != NO_ERROR ? result : target->DrawRect(rect, 0);
}

BrmResult DMFPlayer::RenderEllipse(DRect* rect, ICanvas* target) {
  SetBrushBackground(*this, target);
  BrmResult result = SetForeground(currentBrush.color, target);
  if (result == NO_ERROR) result = target->FillEllipse(rect);
  if (result == NO_ERROR) result = SetForeground(currentPen.color, target);
  return result != NO_ERROR ? result : target->DrawEllipse(rect);
}

BrmResult DMFPlayer::RenderPie(DRect* rect, DPoint* p, DPoint* q, ICanvas* target) {
  SetBrushBackground(*this, target);
  BrmResult result = SetForeground(currentBrush.color, target);
  if (result == NO_ERROR) result = target->FillPie(rect, p, q);
  if (result == NO_ERROR) result = SetForeground(currentPen.color, target);
  return result != NO_ERROR ? result : target->DrawPie(rect, p, q);
}

BrmResult DMFPlayer::RenderChord(DRect* rect, DPoint* p, DPoint* q, ICanvas* target) {
  BrmResult result = SetForeground(currentBrush.color, target);
  if (result == NO_ERROR) result = target->FillChord(rect, p, q);
  if (result == NO_ERROR) result = SetForeground(currentPen.color, target);
  return result != NO_ERROR ? result : target->DrawChord(rect, p, q);
}

// An arc is an open curve, so nothing is filled and the brush plays no part.
BrmResult DMFPlayer::RenderArc(DRect* rect, DPoint* p, DPoint* q, ICanvas* target) {
  const BrmResult result = SetForeground(currentPen.color, target);
  return result != NO_ERROR ? result : target->DrawArc(rect, p, q);
}

BrmResult DMFPlayer::RenderPolygon(unsigned short count, DPoint* points, ICanvas* target) {
  SetBrushBackground(*this, target);
  BrmResult result = SetForeground(currentBrush.color, target);
  if (result == NO_ERROR) result = target->FillPolygon(count, points, GetFillMode());
  if (result != NO_ERROR) return result;
  // A solid figure without a pen is outlined in its fill colour, which closes the gaps at its edges.
  const bool outlineInFill = currentBrush.style == 0 && currentPen.style == 5;
  unsigned short style = 0;
  unsigned width = 0, height = 0;
  bool penFetched = false;
  if (outlineInFill) {
    // ConvertPen turned metafile style 5 into canvas style 0, so the pen is made solid for this
    // one outline while its width and height are kept. penFetched records that there is an old
    // style to put back.
    result = target->GetPen(&style, &width, &height);
    penFetched = result == NO_ERROR;
    unsigned short solid = 1;
    if (result == NO_ERROR) result = target->SetPen(&solid, width, height);
    if (result == NO_ERROR) result = SetForeground(currentBrush.color, target);
  } else {
    result = SetForeground(currentPen.color, target);
  }
  if (result == NO_ERROR) result = target->DrawPolygon(count, points);
  if (penFetched) {
    // The pen is restored even when drawing failed, and an earlier error takes precedence over one
    // from the restoring.
    const BrmResult restored = target->SetPen(&style, width, height);
    if (result == NO_ERROR) result = restored;
  }
  return result;
}
