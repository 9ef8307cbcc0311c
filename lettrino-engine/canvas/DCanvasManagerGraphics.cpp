// Pictures: display sizes, decoding into cached off-screen canvases, and the icon drawn for a
// picture that cannot be shown.
#include <algorithm>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "platform/canvas/CanvasClip.h"

namespace lettrino {

// 0xFF marks kinds without a canvas type: 0 and 7 fail, as does anything from 9 up, and *type is
// then left alone. Kind 8 maps to 0, so a type of 0 is a valid result and must not be read as
// "none".
BrmResult MapGraphicType(uint32_t kind, uint32_t* type) {
  if (type == nullptr) return generalErrInvalidParameter;
  static const uint8_t kTypes[9] = {0xFF, 7, 5, 3, 2, 4, 6, 0xFF, 0};
  if (kind >= 9 || kTypes[kind] == 0xFF) return wpViewErrGraphicTypeNotSupported;
  *type = kTypes[kind];
  return NO_ERROR;
}

// The base class has no canvas maker and fails for each request, so pictures fall back to the icon
// until a subclass overrides this.
BrmResult DCanvasManager::CreateCanvas(ICanvas** canvas, CanvasType, const DRect&) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  *canvas = nullptr;
  return wpViewErrMemoryError;
}

// An icon of 20 x 20 gives 60 x 60. When the icon cannot be measured, the error is returned before
// anything is multiplied.
BrmResult DCanvasManager::GetDefaultUnsupportedGraphicIconDimensions(int* width, int* height) {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  const BrmResult result = GetIconDimensions(DResourceManager::kIconUnsupportedFeature, width, height);
  if (result != NO_ERROR) return result;
  *width *= 3;
  *height *= 3;
  return NO_ERROR;
}

// A picture without a stream takes the icon's size and ignores maxWidth. DrawGraphic and
// DrawUnsupportedGraphicIcon both measure here, so the space laid out and the box drawn agree.
BrmResult DCanvasManager::GetGraphicDimensions(const GraphicType* graphic, int maxWidth, int* width, int* height) {
  if (graphic == nullptr || width == nullptr || height == nullptr) return generalErrInvalidParameter;
  if (graphic->stream == nullptr) return GetDefaultUnsupportedGraphicIconDimensions(width, height);
  return GetScaledGraphicDimensions(graphic->width, graphic->height, maxWidth, width, height);
}

// On success the caller owns the canvas in *decoded; on failure *decoded is null and nothing is
// left to release. The kind is mapped first, so an unsupported picture costs no canvas.
BrmResult DCanvasManager::RenderGraphic(const GraphicType* graphic, int width, int height, ICanvas** decoded) {
  *decoded = nullptr;
  uint32_t type = 0;
  BrmResult result = MapGraphicType(graphic->kind, &type);
  if (result != NO_ERROR) return result;
  ICanvas* canvas = nullptr;
  result = CreateCanvas(&canvas, kCanvasTypeImage, DRect{0, 0, width, height});
  if (result != NO_ERROR) return result;
  if (canvas == nullptr) return wpViewErrMemoryError;
  DRect destination{0, 0, width, height};
  DGraphicParams params{};
  params.type = type;
  params.stream = graphic->stream;
  params.destRect = &destination;
  result = canvas->RenderGraphic(&params);
  if (result != NO_ERROR) {
    canvas->ReleaseCanvas();
    return result;
  }
  *decoded = canvas;
  return NO_ERROR;
}

// The canvas handed back belongs to the cache and must not be released by the caller; it lasts
// only until a later Add or Clear removes it. A failed decode is not remembered, so such a picture
// is tried again at each draw.
BrmResult DCanvasManager::LoadGraphic(const GraphicType* graphic, int maxWidth, ICanvas** decoded) {
  *decoded = nullptr;
  int width = 0, height = 0;
  BrmResult result = GetScaledGraphicDimensions(graphic->width, graphic->height, maxWidth, &width, &height);
  if (result != NO_ERROR) return result;
  if (const GraphicCache::Entry* hit = graphicCache.Find(graphic->location, width, height)) {
    *decoded = hit->canvas;
    return NO_ERROR;
  }
  ICanvas* canvas = nullptr;
  result = RenderGraphic(graphic, width, height, &canvas);
  if (result != NO_ERROR) return result;
  // The lookup above missed, so this cannot create a second entry for the same location and size.
  graphicCache.Add(graphic->location, width, height, canvas);
  *decoded = canvas;
  return NO_ERROR;
}

BrmResult DCanvasManager::DrawGraphic(const GraphicType* graphic, const DPoint& at, bool selected, int maxWidth) {
  if (graphic == nullptr || renderCanvas == nullptr) return generalErrInvalidParameter;
  int width = 0, height = 0;
  BrmResult result = GetGraphicDimensions(graphic, maxWidth, &width, &height);
  if (result != NO_ERROR) return result;
  ICanvas* decoded = nullptr;
  // A decoding error is not passed on: it only selects the icon branch below, so one bad picture
  // does not stop the rest of the drawing.
  if (graphic->stream != nullptr && LoadGraphic(graphic, maxWidth, &decoded) != NO_ERROR) decoded = nullptr;
  if (decoded != nullptr) {
    // A picture hanging over the top or left edge shows its visible part at the edge.
    DRect source{std::max(0, -at.x), std::max(0, -at.y), width, height};
    // With at.x = -30 and a width of 100, source starts at 30, is 70 wide and is copied to x = 0.
    // A picture wholly past the edge gets a width of 0 or less and is skipped.
    source.width -= source.x;
    source.height -= source.y;
    DPoint to{std::max(0, at.x), std::max(0, at.y)};
    if (source.width > 0 && source.height > 0) result = renderCanvas->CopyRect(decoded, &source, &to);
  } else {
    result = DrawUnsupportedGraphicIcon(graphic, at, maxWidth);
  }
  // Selection is shown by inversion only when the device asks for it and selections are being
  // rendered. It applies to the icon as well as to a decoded picture.
  if (result != NO_ERROR || !selected || !invertsSelectedGraphics || !renderSelections) return result;
  DRect size{0, 0, 0, 0};
  result = renderCanvas->GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  DRect inverted{0, 0, 0, 0};
  // InvertRect ignores rectangles with a negative origin, so the box is first cut to the canvas: x
  // = -30 and width 100 become x = 0 and width 70.
  DRectGetIntersection(DRect{at.x, at.y, width, height}, DRect{0, 0, size.width, size.height}, &inverted);
  return InvertRect(renderCanvas, inverted);
}

// Paints a grey box with two black diagonals and a black outline, in that order because the fill
// would cover the lines. The manager's fore colour is black afterwards.
BrmResult DCanvasManager::DrawUnsupportedGraphicIcon(const GraphicType* graphic, const DPoint& at, int maxWidth) {
  if (graphic == nullptr || renderCanvas == nullptr) return generalErrInvalidParameter;
  int width = 0, height = 0;
  BrmResult result = GetGraphicDimensions(graphic, maxWidth, &width, &height);
  if (result != NO_ERROR) return result;
  CanvasClip hold(renderCanvas);
  DRect whole{0, 0, 0, 0};
  result = GetClippingRegion(&whole);
  if (result != NO_ERROR) return result;
  const DRect box{at.x, at.y, width, height};
  DRect clip{0, 0, 0, 0};
  // Intersecting with the clip already in force keeps the icon from painting outside the area the
  // caller allowed.
  DRectGetIntersection(whole, box, &clip);
  result = hold.Set(clip);
  if (result == NO_ERROR) result = SetForeColor(DRGBValue{0, 192, 192, 192});
  if (result == NO_ERROR) result = DrawFullRect(box);
  // The last pixel inside the box, not the one after it: x = 10 and width 60 give right = 69.
  const int right = at.x + width - 1, bottom = at.y + height - 1;
  if (result == NO_ERROR) result = SetForeColor(DRGBValue{0, 0, 0, 0});
  if (result == NO_ERROR) result = DrawLine(DPoint{at.x, at.y}, DPoint{right, bottom});
  if (result == NO_ERROR) result = DrawLine(DPoint{at.x, bottom}, DPoint{right, at.y});
  if (result == NO_ERROR) result = DrawEmptyRect(box);
  // The clip is put back even when a drawing step failed, and the drawing error takes precedence
  // over a restore error.
  const BrmResult restored = hold.Restore();
  return result != NO_ERROR ? result : restored;
}

}  // namespace lettrino
