/*
 * Renders a slide by a round trip with the slide model: RenderSlideThruTransitions prepares the
 * page, RenderSlideDrawing settles scale and master, and the slide then walks its shapes and calls
 * back into DrawShape or DrawContentForPlaceholder. Those bring the anchor into place and pick a
 * drawing method, which scales slide units to pixels and works between PushState and PopState.
 * Three fields tie the calls together: scale, currentSlide for colour lookups, and
 * backgroundDrawn, which keeps a page background from being painted twice. Init must come before
 * SetTarget, because it drops the canvas.
 */
#include "lanternarium-engine/render/DPowerPointSlideRendering.h"

#include <new>

#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/render/DPowerPointSlideRenderingCache.h"
#include "lanternarium-engine/render/SlideShapeGeometry.h"
#include "lanternarium-engine/render/SlideTextLayout.h"
#include "platform/core/IBrmStream.h"

namespace lanternarium {

namespace {

// These ids tell GetColor which property a colour came from; the values themselves are read
// through the kSlot constants. Only kPropFillColor changes how a colour is resolved here, and only
// for colour 0.
constexpr int kPropFillColor = 385;
constexpr int kPropFillBackColor = 387;
constexpr int kPropLineColor = 448;
constexpr int kPropLineBackColor = 450;
constexpr int kPropShadowColor = 513;
constexpr int kPropPictureTransparent = 263;

constexpr uint16_t kShapeRoundRectangle = 2;
constexpr uint16_t kShapeLine = 20;
constexpr uint16_t kShapeFlowChartProcess = 109;
constexpr uint16_t kShapeTextBox = 202;

// Each switch has a partner bit 16 places higher that says whether the switch counts: 0x10 goes
// with 0x100000, and 0x8 with 0x80000.
constexpr uint32_t kFillOn = 0x10;
constexpr uint32_t kFillOnInUse = 0x100000;
constexpr uint32_t kLineOn = 0x8;
constexpr uint32_t kLineOnInUse = 0x80000;

// A slot may be set and still hold index 0, which DrawPicture treats as no picture.
bool HasPicture(const ShapeRenderData& shape) { return PropSet(shape, kSlotPib) || PropSet(shape, kSlotFillBlip); }

// Needs a colour as well as both fill bits: booleans of 0x100010 fill the shape, while 0x10 alone
// does not.
bool IsFilled(const ShapeRenderData& shape) {
  if (!PropSet(shape, kSlotFillColor) || !PropSet(shape, kSlotFillBooleans)) return false;
  const uint32_t booleans = PropValue(shape, kSlotFillBooleans);
  return (booleans & kFillOn) != 0 && (booleans & kFillOnInUse) != 0;
}

// Types 4 to 8 are the shaded fills; DrawBackground sends 1 to 3 to DrawPicture instead.
bool IsGradient(const ShapeRenderData& shape) {
  if (!PropSet(shape, kSlotFillType)) return false;
  const uint32_t type = PropValue(shape, kSlotFillType);
  return type >= 4 && type <= 8;
}

bool HasOwnText(const ShapeRenderData& shape) { return (shape.contentFlags2 & kShapeHasTextAtom) != 0; }
bool IsBackground(const ShapeRenderData& shape) { return (shape.shapeFlags & kShapeFlagBackground) != 0; }

// The picture result over the gradient result.
BrmResult Pick(BrmResult picture, BrmResult gradient) { return picture != NO_ERROR ? picture : gradient; }

}  // namespace

DPowerPointSlideRendering::~DPowerPointSlideRendering() {
  ReleaseBindings();
  SetBackgroundCache(nullptr);
}

// Only the canvas is reference counted here; the model, the slide and the manager are borrowed, so
// the caller must keep them alive while they are bound.
void DPowerPointSlideRendering::ReleaseBindings() {
  if (canvas != nullptr) canvas->ReleaseCanvas();
  canvas = nullptr;
  model = nullptr;
  slide = nullptr;
  canvasManager = nullptr;
}

// The new count is taken before the old one is given back, so passing the cache already held
// cannot destroy it.
void DPowerPointSlideRendering::SetBackgroundCache(DPowerPointSlideRenderingCache* cache) {
  if (cache != nullptr) cache->AddRef();
  if (backgroundCache != nullptr) backgroundCache->Release();
  backgroundCache = cache;
}

// Releases the canvas along with the other bindings, so SetTarget has to be called again after
// every Init. The target size and the background cache survive.
BrmResult DPowerPointSlideRendering::Init(DCanvasManager* manager, IDataProvider* provider, ISlide* bound) {
  ReleaseBindings();
  canvasManager = manager;
  model = provider;
  slide = bound;
  currentSlide = bound;
  if (backgroundCache == nullptr) {
    backgroundCache = new (std::nothrow) DPowerPointSlideRenderingCache();
    if (backgroundCache == nullptr) return generalErrMemoryError;
  }
  return NO_ERROR;
}

// Both sides must lie in 1 to 65535, because they are stored in 16 bits. Bad arguments are turned
// away before anything changes, so the former canvas stays in use.
BrmResult DPowerPointSlideRendering::SetTarget(ICanvas* target, int width, int height) {
  if (target == nullptr || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    return generalErrInvalidParameter;
  }
  // AddRef comes first in case the target is the canvas already held.
  target->AddRefCanvas();
  if (canvas != nullptr) canvas->ReleaseCanvas();
  canvas = target;
  targetWidth = static_cast<uint16_t>(width);
  targetHeight = static_cast<uint16_t>(height);
  return canvas->SetTextAnchorPoint(kTextAnchorBaseline);
}

// The slide starts on white paper, unless its cached master background covers the page; a model
// that cannot walk its drawing leaves it so.
BrmResult DPowerPointSlideRendering::RenderSlideThruTransitions() {
  if (canvas == nullptr || slide == nullptr) return generalErrInvalidParameter;
  // A marker left from the last render would make DrawBackground skip this slide's background.
  backgroundDrawn = 0;
  BrmResult result = NO_ERROR;
  if (!MasterBackgroundCached(slide)) {
    DRGBValue white{0, 255, 255, 255};
    DRect page{0, 0, targetWidth, targetHeight};
    canvas->SetForegroundColor(&white);
    result = canvas->FillRect(&page, 0);
  }
  if (result == NO_ERROR) result = RenderSlideDrawing(slide);
  // RenderSlideDrawing reports ssdmErrNotImplemented for a model without a drawing walk; the white
  // page then counts as a finished slide.
  return result == ssdmErrNotImplemented ? NO_ERROR : result;
}

// Mirrors the conditions under which RenderSlideDrawing loads from the cache, so the white fill is
// skipped only when cached pixels will replace it. The two must change together. The value of
// hasDrawing plays no part, but a failure to read it does, since that ends RenderSlideDrawing
// early.
bool DPowerPointSlideRendering::MasterBackgroundCached(ISlide* s) {
  uint32_t id = 0, masterId = 0;
  bool hasDrawing = true, usesMaster = false;
  PowerPointBackgroundCacheItem* item = nullptr;
  return model != nullptr && backgroundCache != nullptr && s->GetSlideID(&id) == NO_ERROR &&
         s->HasDrawing(&hasDrawing) == NO_ERROR && s->UsesMasterSlideBackground(&usesMaster) == NO_ERROR && usesMaster &&
         s->GetMasterSlideID(&masterId) == NO_ERROR && masterId != 0 && masterId != id &&
         backgroundCache->FindRenderingInCache(masterId, targetWidth, targetHeight, &item) == NO_ERROR;
}

// Draws what lies behind the slide first, from the cache or by calling itself for the master, and
// then the slide's own shapes. The master reference is held until the end, so every early return
// past GetSlide has to release it.
BrmResult DPowerPointSlideRendering::RenderSlideDrawing(ISlide* s) {
  if (s == nullptr || canvas == nullptr) return generalErrInvalidParameter;
  uint32_t id = 0, masterId = 0, width = 0, height = 0;
  bool hasDrawing = true, usesMaster = false;
  BrmResult result = s->GetSlideID(&id);
  if (result == NO_ERROR) result = s->HasDrawing(&hasDrawing);
  if (result == NO_ERROR) result = s->UsesMasterSlideBackground(&usesMaster);
  if (result == NO_ERROR) result = s->GetMasterSlideID(&masterId);
  if (result != NO_ERROR) return result;
  s->GetDimensions(&width, &height);
  // The width starts at 0, so dimensions that were not filled in end here instead of becoming a
  // zero denominator in the scale.
  if (static_cast<int32_t>(width) <= 0) return generalErrInvalidParameter;
  // One ratio serves both axes. With a target 640 pixels wide and a slide of 5760 units it is
  // 640/5760, so 576 units become 64 pixels.
  scale = DRatio{targetWidth, static_cast<int32_t>(width)};

  ISlide* master = nullptr;
  // A slide that names itself as its master counts as having none, which keeps the recursion below
  // from looping on it.
  const bool hasMaster = masterId != 0 && masterId != id;
  if (hasMaster && model != nullptr) {
    if (usesMaster) {
      PowerPointBackgroundCacheItem* item = nullptr;
      if (backgroundCache != nullptr &&
          backgroundCache->FindRenderingInCache(masterId, targetWidth, targetHeight, &item) == NO_ERROR) {
        result = canvas->LoadFromCache(item);
        if (result != NO_ERROR) return result;
        // Any nonzero marker will do: it makes the code below skip the slide's background and
        // DrawBackground ignore a shape without an anchor.
        backgroundDrawn = 1;
      } else {
        result = model->GetSlide(masterId, &master);
        if (result != NO_ERROR) return result;
        if (master != nullptr) {
          // The text styles are loaded before the master's drawing is walked. The canvas then
          // holds the master's background and shapes but nothing of the slide yet, which is why it
          // must be saved at this point and not later.
          result = master->LoadMasterTextStyles();
          if (result == NO_ERROR) result = master->RenderSlideBackground(this);
          if (result == NO_ERROR) result = RenderSlideDrawing(master);
          if (result == NO_ERROR && backgroundCache != nullptr) {
            // Four bytes are reserved per pixel, so 640 by 480 takes 1,228,800 bytes.
            result = DPowerPointSlideRenderingCache::CreateCacheItem(
                &item, static_cast<unsigned>(targetWidth) * targetHeight * 4);
            // Caching is optional: if saving or adding fails, the item is deleted here, the result
            // stays NO_ERROR and the slide is still drawn. After a successful add the item is left
            // to the cache. A failure to create the item, however, ends the render.
            if (result == NO_ERROR && (canvas->SaveToCache(item) != NO_ERROR ||
                                       backgroundCache->AddRenderingToCache(masterId, targetWidth, targetHeight,
                                                                            item) != NO_ERROR)) {
              delete item;
            } else if (result != NO_ERROR) {
              delete item;
            }
          }
          if (result != NO_ERROR) {
            master->Release();
            return result;
          }
        }
      }
    } else {
      result = model->GetSlide(masterId, &master);
      if (result != NO_ERROR) return result;
      if (master != nullptr) result = master->RenderSlideObjects(this, true);
      if (result != NO_ERROR) {
        if (master != nullptr) master->Release();
        return result;
      }
    }
  }
  // A slide without a drawing still shows what its master has painted so far.
  if (!hasDrawing) {
    if (master != nullptr) master->Release();
    return NO_ERROR;
  }
  // Drawing the master through the recursive call set the scale from the master's width, so it is
  // worked out again for this slide.
  s->GetDimensions(&width, &height);
  if (static_cast<int32_t>(width) > 0) scale = DRatio{targetWidth, static_cast<int32_t>(width)};
  // The slide's background is left out when the master's stands in for it or one is already on the
  // canvas; painting it now would cover those pixels.
  if (backgroundDrawn != 0 || (usesMaster && hasMaster)) {
    result = s->RenderSlideObjects(this, false);
  } else {
    result = s->RenderSlideBackground(this);
    if (result == NO_ERROR) result = s->RenderSlideObjects(this, false);
  }
  if (master != nullptr) master->Release();
  return result;
}

// Reports NO_ERROR whatever the drawing methods return, so a shape that cannot be drawn does not
// stop the model's walk. The shape is changed on the way: its anchor is adjusted, and lines and
// backgrounds alter it further.
BrmResult DPowerPointSlideRendering::DrawShape(ISlide* s, const ShapeRenderData* parent, ShapeRenderData* shape) {
  if (shape == nullptr || canvas == nullptr) return NO_ERROR;
  currentSlide = s;
  // A shape that refers to an external object can only be shown through its picture.
  if ((shape->contentFlags2 & kShapeHasExObjRef) != 0 && !HasPicture(*shape)) return NO_ERROR;
  // Must run before any drawing, because every method below scales the anchor it finds in the
  // shape.
  AdjustGroupAndShapeAnchors(parent, shape);
  switch (shape->shapeType) {
    case kShapeLine:
      DrawLine(*shape);
      break;
    case kShapeTypeRectangle:
    case kShapeRoundRectangle:
    case kShapeFlowChartProcess:
      // A background shape with options but no anchor of its own stands for the whole page. This
      // is tested first, as the other two branches need an anchor to draw into.
      if ((shape->contentFlags & kShapeHasAnchor) == 0 && (shape->contentFlags2 & kShapeHasOpt) != 0 &&
          IsBackground(*shape)) {
        DrawBackground(s, *shape);
      } else if ((shape->shapeFlags & kShapeFlagTableCell) != 0) {
        DrawTableCell(*shape);
      } else {
        DrawRectangle(*shape);
      }
      // Text comes after the fill and the outline, which would otherwise cover it.
      if (HasOwnText(*shape)) DrawTextBlock(s, shape->textBlock, *shape);
      break;
    case kShapeTextBox:
      DrawRectangle(*shape);
      // The text of a text box that is a placeholder is left out here; DrawContentForPlaceholder
      // is the path that draws placeholder text.
      if (shape->placeholderType == 0 && HasOwnText(*shape)) DrawTextBlock(s, shape->textBlock, *shape);
      break;
    case kShapeTypePictureFrame:
      DrawPicture(*shape);
      break;
    default:
      break;
  }
  return NO_ERROR;
}

BrmResult DPowerPointSlideRendering::DrawContentForPlaceholder(ISlide* s, const ShapeRenderData* parent,
                                                              ShapeRenderData* shape) {
  if (s == nullptr || shape == nullptr || canvas == nullptr) return NO_ERROR;
  currentSlide = s;
  uint32_t id = 0;
  BrmResult result = s->GetSlideID(&id);
  if (result != NO_ERROR) return result;
  // An id with its top bit set, such as 0x80000001, is negative as a signed number, and
  // placeholders on such a slide draw nothing.
  if ((shape->contentFlags & kShapeHasAnchor) == 0 || shape->placeholderType == 0 ||
      static_cast<int32_t>(id) < 0) {
    return NO_ERROR;
  }
  AdjustGroupAndShapeAnchors(parent, shape);
  // No canvas state is pushed in this method, so the foreground colour is saved by hand and put
  // back on every path that follows.
  DRGBValue saved{};
  canvas->GetForegroundColor(&saved);
  uint32_t count = 0;
  result = s->GetTextBlockCount(&count);
  // The placeholder's position names the block if it is in range; otherwise the shape's own block
  // number is used. A block equal to the count is let through on purpose of the check, since
  // DrawTextBlock may step it back by one; anything larger is an error, except 0xFFFFFFFF.
  uint32_t block = shape->placeholderPosition < count ? shape->placeholderPosition : shape->textBlock;
  if (result == NO_ERROR && block > count && block != 0xFFFFFFFFu) result = generalErrInvalidParameter;
  if (result == NO_ERROR) {
    const uint8_t type = shape->placeholderType;
    // Types 1 to 4 and 13 to 16 always try to draw their block, while type 19 does so only when
    // the shape has text of its own.
    const bool textual = (type >= 1 && type <= 4) || (type >= 13 && type <= 16);
    if (textual || type == 19) {
      if (PropSet(*shape, kSlotFillType) && (PropSet(*shape, kSlotFillColor) || PropSet(*shape, kSlotFillBlip))) {
        DrawRectangle(*shape);
      }
      if (textual || HasOwnText(*shape)) DrawTextBlock(s, block, *shape);
    }
  }
  canvas->SetForegroundColor(&saved);
  return result;
}

BrmResult DPowerPointSlideRendering::GetColor(const ShapeRenderData* shape, uint32_t colour, int propertyId,
                                              DRGBValue* out) {
  return ResolveColor(shape, colour, propertyId, out, 0);
}

// A derived colour's base is followed once: a base that is derived again resolves to black.
BrmResult DPowerPointSlideRendering::ResolveColor(const ShapeRenderData* shape, uint32_t colour, int propertyId,
                                                  DRGBValue* out, int depth) {
  // Needs a current slide, which the draw callbacks set before any colour is looked up.
  if (out == nullptr) return generalErrInvalidParameter;
  if (currentSlide == nullptr) return generalErrNULLPointer;
  // A fill colour of exactly 0 stands for scheme colour 0; under every other property it is black.
  if (colour == 0 && propertyId == kPropFillColor) colour = 0x08000000;
  const uint32_t top = colour >> 24;
  // Plain colours go straight to the slide: 0x00FF0000 has a top byte of 0, and 0x08000003 is a
  // scheme colour. The rest, such as 0x100001F0, are derived, and their low byte picks the base
  // colour.
  const bool plain = top == 0 || top > 0x1B || (colour & 0xFFFFFF) == 0 ||
                     (colour >= 0x08000000 && colour <= 0x08000007);
  if (plain) {
    uint8_t flag = 0, r = 0, g = 0, b = 0;
    // On failure the output is left untouched, so callers can preset a default, as DrawGradient
    // does with white.
    const BrmResult result = currentSlide->GetRGB(colour, &flag, &r, &g, &b);
    if (result == NO_ERROR) *out = DRGBValue{flag, r, g, b};
    return result;
  }
  // A missing shape and an unset property both give the fallback: white for fills and back
  // colours, black for lines, grey for shadows.
  const auto property = [&](int slot, uint32_t fallback) {
    return shape != nullptr && PropSet(*shape, slot) ? PropValue(*shape, slot) : fallback;
  };
  uint32_t base = 0;
  int baseProperty = propertyId;
  switch (colour & 0xFF) {
    case 0xF1:
      // The line colour counts only while the line is on; otherwise this case falls through to the
      // fill colour.
      if (shape != nullptr && PropSet(*shape, kSlotLineBooleans) && (PropValue(*shape, kSlotLineBooleans) & kLineOn)) {
        base = property(kSlotLineColor, 0);
        baseProperty = kPropLineColor;
        break;
      }
      [[fallthrough]];
    case 0xF0:
    case 0xF4:
    case 0xF7:
    case 0xFF:
      base = property(kSlotFillColor, 0xFFFFFF);
      baseProperty = kPropFillColor;
      break;
    case 0xF2:
      base = property(kSlotLineColor, 0);
      baseProperty = kPropLineColor;
      break;
    case 0xF3:
      base = property(kSlotShadowColor, 0x808080);
      baseProperty = kPropShadowColor;
      break;
    case 0xF5:
      base = property(kSlotFillBackColor, 0xFFFFFF);
      baseProperty = kPropFillBackColor;
      break;
    case 0xF6:
      base = property(kSlotLineBackColor, 0xFFFFFF);
      baseProperty = kPropLineBackColor;
      break;
    default:
      // The property id stays that of the caller, so base 0 becomes scheme colour 0 for a fill
      // colour and black for the others.
      base = 0;
      break;
  }
  DRGBValue resolved{0, 0, 0, 0};
  // A base with bit 0x10 in its top byte is not followed and stays black. The depth test limits
  // the recursion to one further call, even if colours refer to each other in a circle.
  if (((base >> 24) & 0x10) == 0 && depth == 0) {
    if (ResolveColor(shape, base, baseProperty, &resolved, depth + 1) != NO_ERROR) resolved = DRGBValue{0, 0, 0, 0};
  }
  ApplyColorModifiers(colour, &resolved.red, &resolved.green, &resolved.blue);
  *out = resolved;
  return NO_ERROR;
}

// If the colour cannot be resolved, the canvas keeps the foreground it had.
BrmResult DPowerPointSlideRendering::SetForegroundFrom(const ShapeRenderData* shape, uint32_t colour,
                                                       int propertyId) {
  DRGBValue value{};
  const BrmResult result = GetColor(shape, colour, propertyId, &value);
  if (result == NO_ERROR) canvas->SetForegroundColor(&value);
  return result;
}

BrmResult DPowerPointSlideRendering::FillShape(const ShapeRenderData& shape, DRect rect) {
  if (!IsFilled(shape)) return NO_ERROR;
  // For a background the id of the back colour is passed with the fill colour's value, so a value
  // of 0 gives black there and scheme colour 0 on any other shape.
  SetForegroundFrom(&shape, PropValue(shape, kSlotFillColor), IsBackground(shape) ? kPropFillBackColor : kPropFillColor);
  return canvas->FillRect(&rect, 0);
}

// Paints from back to front: plain fill, gradient, outline, picture. Pushing the state keeps the
// pen and colours from leaking into the next shape.
BrmResult DPowerPointSlideRendering::DrawRectangle(const ShapeRenderData& shape) {
  canvas->PushState();
  const DRect rect = ShapePixelRect(shape.anchor, scale, true);
  FillShape(shape, rect);
  BrmResult gradient = NO_ERROR, picture = NO_ERROR;
  if (IsGradient(shape)) gradient = DrawGradient(shape);
  if (PropSet(shape, kSlotLineColor)) SetForegroundFrom(&shape, PropValue(shape, kSlotLineColor), kPropLineColor);
  if (PropSet(shape, kSlotLineWidth)) {
    const uint32_t width = PenWidthFromEmu(PropValue(shape, kSlotLineWidth), scale);
    canvas->SetPen(nullptr, width, width);  // the style stays as it is
  }
  if (PropSet(shape, kSlotLineBooleans)) {
    const uint32_t booleans = PropValue(shape, kSlotLineBooleans);
    // The outline needs both line bits, just as the fill does.
    if ((booleans & kLineOn) != 0 && (booleans & kLineOnInUse) != 0) {
      DRect outline = rect;
      canvas->DrawRect(&outline, 0);
    }
  }
  if (HasPicture(shape)) picture = DrawPicture(shape);
  canvas->PopState();
  return Pick(picture, gradient);
}

BrmResult DPowerPointSlideRendering::DrawGradient(const ShapeRenderData& shape) {
  DGradientInfo info{};
  info.size = 44;
  const int32_t angle = GradientAngle(shape);
  const GradientForm form = GetGradientForm(shape, angle);
  info.style = form.style;
  info.angle = angle;
  info.firstPercentage = form.focusA;
  info.secondPercentage = form.focusB;
  // White stays in place for a colour that fails to resolve.
  DRGBValue end{0, 255, 255, 255}, start{0, 255, 255, 255};
  GetColor(&shape, PropSet(shape, kSlotFillColor) ? PropValue(shape, kSlotFillColor) : 0xFFFFFF, kPropFillColor,
           &end);
  GetColor(&shape, PropSet(shape, kSlotFillBackColor) ? PropValue(shape, kSlotFillBackColor) : 0xFFFFFF,
           kPropFillBackColor, &start);
  // Unswapped, the gradient runs from the back colour to the fill colour; the form decides whether
  // the two change places.
  info.firstColor = form.swap ? end : start;
  info.secondColor = form.swap ? start : end;
  // Without an anchor, nonzero shape booleans stretch the gradient over the whole target; if they
  // are unset or zero, the area stays empty.
  if ((shape.contentFlags & kShapeHasAnchor) != 0) {
    info.area = ShapePixelRect(shape.anchor, scale, true);
  } else if (PropSet(shape, kSlotShapeBooleans) && PropValue(shape, kSlotShapeBooleans) != 0) {
    info.area = DRect{0, 0, targetWidth, targetHeight};
  }
  canvas->PushState();
  const BrmResult result = canvas->FillGradient(&info);
  canvas->PopState();
  return result;
}

BrmResult DPowerPointSlideRendering::DrawLine(ShapeRenderData& shape) {
  ShapeRect& a = shape.anchor;
  // The anchor is a box, so the flips restore the line's direction: with left 100 and right 300, a
  // horizontal flip makes it run from 300 to 100. The swap is written to the shape itself, so
  // DrawArrowHead sees the same start and end.
  if ((shape.shapeFlags & kShapeFlagFlipH) != 0) std::swap(a.left, a.right);
  if ((shape.shapeFlags & kShapeFlagFlipV) != 0) std::swap(a.top, a.bottom);
  canvas->PushState();
  if (PropSet(shape, kSlotLineWidth)) {
    const uint32_t width = PenWidthFromEmu(PropValue(shape, kSlotLineWidth), scale);
    canvas->SetPen(nullptr, width, width);  // the style stays as it is
  }
  if (PropSet(shape, kSlotLineColor)) SetForegroundFrom(&shape, PropValue(shape, kSlotLineColor), kPropLineColor);
  // Unlike the outline in DrawRectangle, this tests the line switch alone, without its partner
  // bit.
  if (PropSet(shape, kSlotLineBooleans) && (PropValue(shape, kSlotLineBooleans) & kLineOn) != 0) {
    canvas->DrawLine(ScaleToPixels(a.left, scale), ScaleToPixels(a.top, scale), ScaleToPixels(a.right, scale),
                     ScaleToPixels(a.bottom, scale));
  }
  if (PropSet(shape, kSlotLineStartArrowhead)) DrawArrowHead(shape, true);
  if (PropSet(shape, kSlotLineEndArrowhead)) DrawArrowHead(shape, false);
  canvas->PopState();
  return NO_ERROR;
}

BrmResult DPowerPointSlideRendering::DrawArrowHead(const ShapeRenderData& shape, bool isStart) {
  ArrowHead head = GetArrowHead(shape, scale, isStart);
  if (head.count == 0) return NO_ERROR;
  canvas->FillPolygon(static_cast<unsigned short>(head.count), head.points, kFillModeAlternate);
  return NO_ERROR;
}

// The picture index is read from kSlotPib first and from kSlotFillBlip only if that is unset. It
// counts from 1, so 3 asks the model for picture 2, and 0 means none.
BrmResult DPowerPointSlideRendering::DrawPicture(const ShapeRenderData& shape) {
  if (!HasPicture(shape) || model == nullptr) return NO_ERROR;
  DRect destination = ShapePixelRect(shape.anchor, scale, false);
  const uint32_t index = PropSet(shape, kSlotPib) ? PropValue(shape, kSlotPib) : PropValue(shape, kSlotFillBlip);
  if (index == 0) return NO_ERROR;
  uint16_t type = 0;
  IBrmStream* stream = nullptr;
  BrmResult result = model->GetPictureInfo(index - 1, &type, &stream);
  if (result != NO_ERROR) return result;
  if (stream == nullptr) return NO_ERROR;
  // From here on there must be no early return: errors are carried in result, so that the state is
  // popped and the stream released at the end.
  canvas->PushState();
  DRGBValue transparent{};
  bool hasTransparent = false;
  if (PropSet(shape, kSlotPictureTransparent)) {
    hasTransparent =
        GetColor(&shape, PropValue(shape, kSlotPictureTransparent), kPropPictureTransparent, &transparent) == NO_ERROR;
  }
  const bool filledPattern = PropSet(shape, kSlotFillBooleans) && (PropValue(shape, kSlotFillBooleans) & kFillOn) &&
                             PropSet(shape, kSlotFillBlip) && PropSet(shape, kSlotFillType) &&
                             PropValue(shape, kSlotFillType) == 1;
  unsigned w = 0, h = 0, colours = 0;
  if (filledPattern) {
    result = canvas->GetGraphicInfo(type, stream, &w, &h, &colours);
    // A two-colour picture used as a pattern takes its colours from the canvas, so the shape's
    // fill and back colours are set before it is rendered.
    if (result == NO_ERROR && colours == 2) {
      DRGBValue c{};
      if (PropSet(shape, kSlotFillColor) &&
          GetColor(&shape, PropValue(shape, kSlotFillColor), kPropFillColor, &c) == NO_ERROR) {
        canvas->SetForegroundColor(&c);
      }
      if (PropSet(shape, kSlotFillBackColor) &&
          GetColor(&shape, PropValue(shape, kSlotFillBackColor), kPropFillBackColor, &c) == NO_ERROR) {
        canvas->SetBackgroundColor(&c);
      }
    }
  }
  DRect crop{};
  bool cropped = false;
  if (result == NO_ERROR) {
    DRect whole{0, 0, 1, 1};
    // A trial on a 1 by 1 picture tells whether the shape crops at all, which spares measuring the
    // picture when it does not. The real crop is then worked out from the measured size.
    if (GetPictureCrop(shape, 1, 1, &whole)) {
      result = canvas->GetGraphicInfo(type, stream, &w, &h, &colours);
      if (result == NO_ERROR) cropped = GetPictureCrop(shape, w, h, &crop);
    }
  }
  if (result == NO_ERROR) {
    // The parameters point at local variables, which must stay alive until RenderGraphic returns.
    DGraphicParams params{};
    params.type = type;
    params.stream = stream;
    params.destRect = &destination;
    params.sourceRect = cropped ? &crop : nullptr;
    params.transparentColor = hasTransparent ? &transparent : nullptr;
    params.mode = PropSet(shape, kSlotFillBlip) && PropSet(shape, kSlotFillType) && PropValue(shape, kSlotFillType) == 1
                      ? 1
                      : 0;
    result = canvas->RenderGraphic(&params);
  }
  canvas->PopState();
  stream->ReleaseStream();
  return result;
}

// Draws fill, gradient and picture first and the borders last, so that the borders stay on top.
BrmResult DPowerPointSlideRendering::DrawTableCell(const ShapeRenderData& shape) {
  // Every border is 32 slide units thick, about 3.6 pixels at a scale of 640/5760 before rounding.
  const auto borderWidth = static_cast<uint16_t>(ScaleToPixels(32, scale));
  canvas->PushState();
  const DRect rect = ShapePixelRect(shape.anchor, scale, true);
  DRect filled = rect;
  // One extra column carries the fill to x + width, where the right border runs.
  filled.width += 1;
  FillShape(shape, filled);
  BrmResult gradient = NO_ERROR, picture = NO_ERROR;
  if (IsGradient(shape)) gradient = DrawGradient(shape);
  if (HasPicture(shape)) picture = DrawPicture(shape);
  struct Border {
    int slot;
    int x1, y1, x2, y2;
  };
  const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const Border borders[4] = {{kSlotLeftBorder, x, y, x, y + h},
                             {kSlotRightBorder, x + w, y, x + w, y + h},
                             {kSlotTopBorder, x, y, x + w, y},
                             {kSlotBottomBorder, x, y + h, x + w, y + h}};
  for (const Border& b : borders) {
    // The slot's value only decides whether the border exists; 0 means no border, and other values
    // do not alter its thickness.
    if (!PropSet(shape, b.slot) || PropValue(shape, b.slot) / 12700.0 <= 0) continue;
    // Border slots hold their colour in the mask field, beside the value tested above.
    SetForegroundFrom(&shape, shape.props[b.slot].mask, kPropLineColor);
    canvas->SetPen(nullptr, borderWidth, borderWidth);
    canvas->DrawLine(b.x1, b.y1, b.x2, b.y2);
  }
  canvas->PopState();
  return Pick(picture, gradient);
}

BrmResult DPowerPointSlideRendering::DrawBackground(ISlide* s, ShapeRenderData& shape) {
  if ((shape.contentFlags & kShapeHasAnchor) == 0) {
    // Only the first background without an anchor is painted; later ones, or one that follows a
    // cached master, are dropped.
    if (backgroundDrawn != 0) return NO_ERROR;
    uint32_t width = 0, height = 0;
    const BrmResult result = s->GetDimensions(&width, &height);
    backgroundDrawn = shape.shapeId;
    if (result != NO_ERROR) return result;
    // The whole slide becomes the anchor, and the flag is set with it because DrawGradient looks
    // at the flag before using the anchor.
    shape.anchor = ShapeRect{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    shape.contentFlags |= kShapeHasAnchor;
  }
  // An unset type becomes 0xFFFFFFFF, which matches no range below and leaves only the plain
  // rectangle as a choice.
  const uint32_t type = PropSet(shape, kSlotFillType) ? PropValue(shape, kSlotFillType) : 0xFFFFFFFFu;
  BrmResult result = NO_ERROR;
  if (type >= 1 && type <= 3) {
    result = DrawPicture(shape);
  } else if (IsGradient(shape)) {
    result = DrawGradient(shape);
  } else if (PropSet(shape, kSlotFillColor) && PropSet(shape, kSlotFillBooleans)) {
    result = DrawRectangle(shape);
  }
  // A picture of its own goes over whatever fill was drawn, and its result replaces that of the
  // fill.
  if (PropSet(shape, kSlotPib) && PropValue(shape, kSlotPib) != 0) return DrawPicture(shape);
  return result;
}

BrmResult DPowerPointSlideRendering::DrawTextBlock(ISlide* s, uint32_t block, const ShapeRenderData& shape) {
  uint32_t count = 0;
  if (s == nullptr || s->GetTextBlockCount(&count) != NO_ERROR) return NO_ERROR;
  if (block >= count) {
    // Half and quarter placeholders of layouts 8 to 14 name the block after the one they hold.
    uint32_t layout = 0, type = 0;
    if (s->GetSlideLayout(&layout) != NO_ERROR || s->GetLayoutPlaceholderType(block, &type) != NO_ERROR) {
      return NO_ERROR;
    }
    // With two blocks, block 2 on layout 8 becomes block 1. If the slide has no blocks, stepping
    // back from 0 wraps to 0xFFFFFFFF, which the next test rejects.
    if (layout >= 8 && layout <= 14 && shape.placeholderType == type && shape.placeholderSize != 0) --block;
    if (block >= count) return NO_ERROR;
  }
  uint32_t id = 0;
  const BrmResult result = s->GetSlideID(&id);
  if (result != NO_ERROR) return result;
  currentSlide = s;
  SlideTextLayout layout(*this, s, block, shape);
  return layout.Layout(true, nullptr);
}

// Runs the same layout as DrawTextBlock with drawing turned off. It relies on the scale set by the
// latest RenderSlideDrawing, and a block that does not exist succeeds with the height unchanged.
BrmResult DPowerPointSlideRendering::PreRenderTextblock(ISlide& s, ShapeRenderData* shape, uint32_t block,
                                                        uint32_t& height) {
  if (shape == nullptr || canvas == nullptr) return generalErrInvalidParameter;
  uint32_t count = 0;
  if (s.GetTextBlockCount(&count) != NO_ERROR || block >= count) return NO_ERROR;
  currentSlide = &s;
  SlideTextLayout layout(*this, &s, block, *shape);
  uint32_t pixels = 0;
  const BrmResult result = layout.Layout(false, &pixels);
  if (result == NO_ERROR && scale.numerator > 0) {
    // Turns pixels back into slide units by the inverse scale: at 640/5760, 40 pixels are 5760 *
    // 40 / 640 = 360 units, rounded down. The product is taken in 64 bits so that tall text cannot
    // overflow it.
    height = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<uint32_t>(scale.denominator)) * pixels /
                                   static_cast<uint32_t>(scale.numerator));
  }
  return result;
}

}  // namespace lanternarium
