// DCanvasCore: life, reference counting, the state stack and the plain setters
// and getters.
#include "platform/canvas/DCanvasCore.h"

#include <limits>
#include <new>

#include "platform/fonts/IBrmFont.h"
#include "platform/pictures/GraphicEntryPoints.h"

// Keeps a canvas's reference count, current graphics state, stack of saved states and font
// manager, and answers the plain setters and getters from them. The constructor leaves state null,
// so InitCanvasCore has to run first; until then the operations that need a state return
// generalErrInvalidParameter. Setters write into state, PushState stores a copy of it, and
// PopState makes the latest copy current and sends its values through the setters again. Picture
// requests are checked here, scaled to device pixels and handed to the concrete canvas's renderer.
// The object starts with one reference and deletes itself when the last one is released.
DCanvasCore::DCanvasCore()
    : refCount(1),
      canvasRect{0, 0, 0, 0},
      state(nullptr),
      canvasType(kCanvasTypeImage),
      fontManager(nullptr),
      currentFont(nullptr),
      fontAscent(0),
      fontLineHeight(0),
      transparentColor{0, 0, 0, 0},
      hasTransparentColor(false) {}

// Gives back the font before the manager. States still on the stack, left by a PushState without
// its PopState, belong to the canvas and are deleted too.
DCanvasCore::~DCanvasCore() {
  // Derived parts are already destroyed at this point, so the call names this class's version
  // outright.
  DCanvasCore::ReleaseFont();
  if (fontManager != nullptr) fontManager->ReleaseFontManager();
  fontManager = nullptr;
  delete state;
  state = nullptr;
  while (!savedStates.IsEmpty()) delete savedStates.Pop();
}

// Builds the state first because SetCanvasSize and SetClipRect both refuse to work without one.
// These calls are virtual and run here rather than in the constructor, so a concrete canvas's
// overrides are reached.
BrmResult DCanvasCore::InitCanvasCore(CanvasType type, const DRect& rect, unsigned short bitDepth,
                                      IBrmFontManager** manager, DRGBValue* transparent) {
  if (manager == nullptr) return generalErrInvalidParameter;
  hasTransparentColor = transparent != nullptr;
  if (transparent != nullptr) transparentColor = *transparent;
  canvasType = type;
  // The new manager gains its reference before the old one loses its own. If both are the same
  // object, the reverse order could drop its last reference while it is still wanted.
  if (*manager != nullptr) (*manager)->AddRefFontManager();
  if (fontManager != nullptr) fontManager->ReleaseFontManager();
  fontManager = *manager;
  // The old state is deleted only once the new one exists, so a failed allocation leaves the
  // earlier state in place.
  DGraphicsState* fresh = new (std::nothrow) DGraphicsState();
  if (fresh == nullptr) return canvasErrMemoryError;
  delete state;
  state = fresh;
  state->bitDepth = static_cast<int16_t>(bitDepth);
  DRect size = rect;
  BrmResult result = SetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  // Sets the clip to the whole canvas explicitly, whether or not SetCanvasSize found that the
  // fresh state's clip matched the old rectangle.
  return SetClipRect(&canvasRect);
}

BrmResult DCanvasCore::AddRefCanvas() {
  ++refCount;
  return NO_ERROR;
}

BrmResult DCanvasCore::ReleaseCanvas() {
  // Nothing may touch the object after this line when the count reaches 0; the return uses no
  // member.
  if (--refCount == 0) delete this;
  return NO_ERROR;
}

// The copy goes onto the stack and the current state stays in use, so drawing continues with
// unchanged settings. The stack owns the copy only after a successful Push; on failure it is
// deleted here.
BrmResult DCanvasCore::PushState() {
  if (state == nullptr) return generalErrInvalidParameter;
  DGraphicsState* copy = new (std::nothrow) DGraphicsState();
  if (copy == nullptr) return canvasErrMemoryError;
  BrmResult result = copy->Copy(*state);
  if (result == NO_ERROR) result = savedStates.Push(copy);
  if (result != NO_ERROR) delete copy;
  return result;
}

// Swaps in the saved state, then repeats its values through the virtual setters so that an
// overriding canvas sees each restored setting. The first failure ends the sequence, but the swap
// itself is not undone.
BrmResult DCanvasCore::PopState() {
  if (savedStates.IsEmpty()) return generalErrItemNotFound;
  delete state;
  state = savedStates.Pop();
  // The setters take non-const pointers, so they get local copies instead of pointers into the
  // state they write to.
  DRect clip = state->clip;
  // The saved clip is already in device pixels. SetClipRect would scale it a second time: at a
  // ratio of 2/1 a clip 100 wide would come back 200 wide.
  BrmResult result = SetNativeClipRect(&clip);
  if (result == NO_ERROR) result = SetScaling(state->scaling);
  if (result == NO_ERROR) result = SetRotation(state->rotation);
  DRGBValue background = state->background;
  DRGBValue foreground = state->foreground;
  if (result == NO_ERROR) result = SetBackgroundColor(&background);
  if (result == NO_ERROR) result = SetForegroundColor(&foreground);
  unsigned short brushStyle = state->brushStyle;
  unsigned short brushHatch = state->brushHatch;
  if (result == NO_ERROR) result = SetBrush(&brushStyle, &brushHatch);
  unsigned short penStyle = state->penStyle;
  if (result == NO_ERROR) result = SetPen(&penStyle, state->penWidth, state->penHeight);
  if (result != NO_ERROR) return result;
  // SetFontInTwips needs somewhere to report exactness; PopState does not pass that answer on.
  bool exact = false;
  DFontSpec font = state->font;
  return SetFontInTwips(font, &exact);
}

BrmResult DCanvasCore::GetCanvasType(CanvasType* type) {
  if (type == nullptr) return generalErrInvalidParameter;
  *type = canvasType;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetCanvasSize(DRect* rect) {
  if (rect == nullptr) return generalErrInvalidParameter;
  *rect = canvasRect;
  return NO_ERROR;
}

// A clip equal to the old canvas rectangle moves with the new size, while a clip the caller has
// narrowed stays as it is.
BrmResult DCanvasCore::SetCanvasSize(DRect* rect) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  const DRect& clip = state->clip;
  // Has to be worked out before canvasRect changes, as it compares the clip with the old
  // rectangle.
  bool clipFollows = clip.x == canvasRect.x && clip.y == canvasRect.y &&
                     clip.width == canvasRect.width && clip.height == canvasRect.height;
  DRect size = *rect;
  if (clipFollows) SetClipRect(&size);
  canvasRect = *rect;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetBitDepth(short* depth) {
  if (depth == nullptr || state == nullptr) return generalErrInvalidParameter;
  *depth = state->bitDepth;
  return NO_ERROR;
}

BrmResult DCanvasCore::SetRotation(short rotation) {
  if (state == nullptr) return generalErrInvalidParameter;
  state->rotation = rotation;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetRotation(short* rotation) {
  if (rotation == nullptr || state == nullptr) return generalErrInvalidParameter;
  *rotation = state->rotation;
  return NO_ERROR;
}

// A denominator of 0 would divide by zero at every scaled coordinate: refused.
BrmResult DCanvasCore::SetScaling(DRatio ratio) {
  if (state == nullptr || ratio.denominator == 0) return generalErrInvalidParameter;
  state->scaling = ratio;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetScaling(DRatio* ratio) {
  if (ratio == nullptr || state == nullptr) return generalErrInvalidParameter;
  *ratio = state->scaling;
  return NO_ERROR;
}

// Takes logical coordinates, unlike SetNativeClipRect, and stores the scaled result. GetClipRect
// therefore returns the device rectangle, not the one passed in here.
BrmResult DCanvasCore::SetClipRect(DRect* rect) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  DRect device = *rect;
  ScaleRect(&device);
  SetNativeClipRect(&device);
  return NO_ERROR;
}

BrmResult DCanvasCore::SetNativeClipRect(DRect* rect) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  state->clip = *rect;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetClipRect(DRect* rect) {
  if (rect == nullptr || state == nullptr) return generalErrInvalidParameter;
  *rect = state->clip;
  return NO_ERROR;
}

BrmResult DCanvasCore::SetForegroundColor(DRGBValue* color) {
  if (color == nullptr || state == nullptr) return generalErrInvalidParameter;
  state->foreground = *color;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetForegroundColor(DRGBValue* color) {
  if (color == nullptr || state == nullptr) return generalErrInvalidParameter;
  *color = state->foreground;
  return NO_ERROR;
}

BrmResult DCanvasCore::SetBackgroundColor(DRGBValue* color) {
  if (color == nullptr || state == nullptr) return generalErrInvalidParameter;
  state->background = *color;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetBackgroundColor(DRGBValue* color) {
  if (color == nullptr || state == nullptr) return generalErrInvalidParameter;
  *color = state->background;
  return NO_ERROR;
}

// A null pointer leaves that setting unchanged, so style and hatch can be set separately.
// GetBrush, in contrast, requires both pointers.
BrmResult DCanvasCore::SetBrush(unsigned short* style, unsigned short* hatch) {
  if (state == nullptr) return generalErrInvalidParameter;
  if (style != nullptr) state->brushStyle = *style;
  if (hatch != nullptr) state->brushHatch = *hatch;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetBrush(unsigned short* style, unsigned short* hatch) {
  if (style == nullptr || hatch == nullptr || state == nullptr) return generalErrInvalidParameter;
  *style = state->brushStyle;
  *hatch = state->brushHatch;
  return NO_ERROR;
}

// Only the style is optional; width and height are overwritten on each call.
BrmResult DCanvasCore::SetPen(unsigned short* style, unsigned int width, unsigned int height) {
  if (state == nullptr) return generalErrInvalidParameter;
  if (style != nullptr) state->penStyle = *style;
  state->penWidth = width;
  state->penHeight = height;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetPen(unsigned short* style, unsigned int* width, unsigned int* height) {
  if (state == nullptr) return generalErrInvalidParameter;
  if (style != nullptr) *style = state->penStyle;
  if (width != nullptr) *width = state->penWidth;
  if (height != nullptr) *height = state->penHeight;
  return NO_ERROR;
}

// The colour is written even when no transparent colour is set, so callers must look at has before
// using it. CopyRect does so when it chooses its mask.
BrmResult DCanvasCore::GetTransparency(bool* has, DRGBValue* color) {
  if (has != nullptr) *has = hasTransparentColor;
  if (color != nullptr) *color = transparentColor;
  return NO_ERROR;
}

// The base form refuses a request without a stream or with a negative size; the renderer itself is
// the concrete canvas's.
BrmResult DCanvasCore::RenderGraphic(DGraphicParams* params) {
  if (params == nullptr || params->stream == nullptr || params->destRect == nullptr)
    return generalErrInvalidParameter;
  if (params->destRect->width < 0 || params->destRect->height < 0) return canvasErrNegativeSize;
  // The detected type is written back into the caller's params, so it is still there after the
  // call.
  if (params->type == kGraphicUnknown) params->type = DetectGraphicType(params->stream);
  return RenderScaledGraphic(params);
}

BrmResult DCanvasCore::GetGraphicInfo(unsigned short type, IBrmStream* stream, unsigned int* width,
                                      unsigned int* height, unsigned int* third) {
  return GetNativeGraphicInfo(type, stream, width, height, third);
}

// Needs a non-null state, which RenderScaledGraphic checks first. With a ratio of 1/3 a length of
// 10 gives 3 remainder 1 and becomes 4; a length of 0 becomes 1.
int DCanvasCore::ScaleGraphicLength(int value) const {
  const DRatio& ratio = state->scaling;
  if (value < 0 || ratio.denominator <= 0 || ratio.numerator < 0) return value;
  const int64_t product = static_cast<int64_t>(value) * ratio.numerator;
  const int64_t scaled = product / ratio.denominator + (product % ratio.denominator != 0 ? 1 : 0);
  if (scaled > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return scaled < 1 ? 1 : static_cast<int>(scaled);
}

// The destination goes to the renderer in device pixels and comes back to the caller as it was.
BrmResult DCanvasCore::RenderScaledGraphic(DGraphicParams* params) {
  if (state == nullptr) return generalErrInvalidParameter;
  const DRatio ratio = state->scaling;
  // Equal terms such as 1/1 or 2/2 change nothing, so the request goes on untouched.
  if (ratio.numerator == ratio.denominator) return RenderNativeGraphic(params);
  DRect* dest = params->destRect;
  const DRect given = *dest;
  // Positions are cut toward zero while lengths round up: at 1/3 an x of 10 becomes 3 and a width
  // of 10 becomes 4.
  dest->x = ScaleValue(given.x);
  dest->y = ScaleValue(given.y);
  dest->width = ScaleGraphicLength(given.width);
  dest->height = ScaleGraphicLength(given.height);
  BrmResult result = RenderNativeGraphic(params);
  *params->destRect = given;
  return result;
}

// The glyph-index interface has no implementation on this platform.
BrmResult DCanvasCore::DrawGlyph(unsigned short, DPoint*, unsigned int*) {
  return generalErrNotImplemented;
}
BrmResult DCanvasCore::GetGlyphPixWidth(unsigned short, unsigned int*) {
  return generalErrNotImplemented;
}
BrmResult DCanvasCore::SetFontAndAttributes(unsigned int, unsigned char, bool, bool) {
  return generalErrNotImplemented;
}
BrmResult DCanvasCore::NativeDrawUChar(unsigned short, DPoint*) { return generalErrNotImplemented; }
BrmResult DCanvasCore::NativeGetUCharPixWidth(unsigned short, unsigned int*) {
  return generalErrNotImplemented;
}
BrmResult DCanvasCore::SetUseGlyphCache(bool) { return generalErrNotImplemented; }
