/*
 * Builds and sizes the two canvases that the drawing methods paint on, and keeps the zoom, dpi,
 * font and colour state they depend on. Init comes first, because it obtains the font manager and
 * class factory that CreateCanvas needs for each canvas. SetZoom turns a zoom into the slide
 * rectangle that GetSlideSize reads. SetFontInfo combines dpi, zoom and size into one pixel size
 * for both canvases, and the text measuring calls answer from that font. SetDpi and SetZoom touch
 * no canvas, so the font has to be set again after either changes.
 */
#include "lanternarium-engine/canvas/DOrlaCanvasManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "package/canvas/DecorativeBullet.h"
#include "package/canvas/PngIconFile.h"
#include "platform/canvas/CanvasExports.h"

namespace lanternarium {

namespace {

// At zoom 1000 the slide has exactly this size; SetZoom scales both sides by zoom / 1000.
constexpr int kReferenceWidth = 640;
constexpr int kReferenceHeight = 480;

// Nulls the caller's pointer after the release, so releasing the same member again does nothing.
void ReleaseCanvas(ICanvas** canvas) {
  if (*canvas != nullptr) (*canvas)->ReleaseCanvas();
  *canvas = nullptr;
}

}  // namespace

DOrlaCanvasManager::~DOrlaCanvasManager() {
  // The canvases go first because they were initialised with the font manager, which is let go
  // only afterwards.
  ReleaseCanvasObjects();
  if (fontManager != nullptr) fontManager->ReleaseFontManager();
  if (classFactory != nullptr) classFactory->Release();
}

// May be called again on a live manager: the canvases are rebuilt, the class factory is kept, and
// the font manager is swapped only when a different one is passed.
BrmResult DOrlaCanvasManager::Init(void* buffer, PixelFormat format, int width, int height, IBrmFontManager* fonts) {
  if (fonts == nullptr || buffer == nullptr || width <= 0 || height <= 0) return generalErrInvalidParameter;
  // Both sides are positive ints here, so their product times 4 stays below 2^64 and the test
  // itself cannot wrap. For example, 0x10000 x 0x10000 pixels need 2^34 bytes and are refused.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 >
      static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return generalErrInvalidParameter;
  }
  offscreenWidth = width;
  offscreenHeight = height;
  canvasRect = DRect{0, 0, width, height};
  // Passing the font manager already held takes no second reference, which matches the single
  // release in the destructor. A new one is referenced before the old one is let go, so a failed
  // AddRef leaves the old one in place.
  if (fonts != fontManager) {
    const BrmResult held = fonts->AddRefFontManager();
    if (held != NO_ERROR) return held;
    if (fontManager != nullptr) fontManager->ReleaseFontManager();
    fontManager = fonts;
  }
  // CreateCanvas nulls the pointer it is given before making anything, so canvases from an earlier
  // Init would leak if they were not released here.
  ReleaseCanvasObjects();
  if (classFactory == nullptr) {
    classFactory = BrmLinuxClassFactory();
    if (classFactory == nullptr) return generalErrUnknownProc;
  }
  // Only this format is filled; with another one the buffer keeps the bytes it came with.
  if (format == kPixelFormatARGB32) std::memset(buffer, 0xFF, static_cast<size_t>(width) * height * 4);
  BrmResult result = CreateCanvas(&onscreen, kCanvasTypeBuffer, canvasRect);
  if (result == NO_ERROR) result = BrmCanvasSetBuffer(onscreen, buffer, format, width, height);
  if (result == NO_ERROR) result = CreateCanvas(&offscreen, kCanvasTypeImage, canvasRect);
  // A failure at any of the three steps drops both canvases, so Init never leaves one without the
  // other.
  if (result != NO_ERROR) {
    ReleaseCanvasObjects();
    return result;
  }
  // Until SetZoom derives it from a zoom, the slide covers the whole buffer. The stored zoom is
  // not changed here.
  slideRect = canvasRect;
  return NO_ERROR;
}

// The output is set to null first and filled in only once every step has succeeded, so a failed
// call hands out nothing to release. On success the caller owns the canvas.
BrmResult DOrlaCanvasManager::CreateCanvas(ICanvas** out, CanvasType type, const DRect& rect) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = nullptr;
  if (classFactory == nullptr) return generalErrUnknownProc;
  void* made = nullptr;
  BrmResult result = classFactory->GetInstance(kClassIdCanvas, &made);
  // A factory that reports success but gives no object is treated as out of memory, so the pointer
  // can be used below without another check.
  if (result == NO_ERROR && made == nullptr) result = generalErrMemoryError;
  if (result != NO_ERROR) return result;
  auto* canvas = static_cast<ICanvas*>(made);
  result = canvas->Init(type, rect, fontManager);
  // Set here so that the buffer canvas, the offscreen canvas and those from GetCanvasInstance all
  // start with the same text anchor.
  if (result == NO_ERROR) result = canvas->SetTextAnchorPoint(kTextAnchorTop);
  if (result != NO_ERROR) {
    canvas->ReleaseCanvas();
    return result;
  }
  *out = canvas;
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::ReleaseCanvasObjects() {
  ReleaseCanvas(&onscreen);
  ReleaseCanvas(&offscreen);
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::CreateOffscreenWindow(int width, int height) {
  if (offscreen != nullptr || width <= 0 || height <= 0) return generalErrInvalidParameter;
  const BrmResult result = CreateCanvas(&offscreen, kCanvasTypeImage, DRect{0, 0, width, height});
  if (result != NO_ERROR) return result;
  offscreenWidth = width;
  offscreenHeight = height;
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::ResizeOffscreenWindow(int width, int height) {
  // The old canvas has to go first, since CreateOffscreenWindow refuses to run while one exists.
  ReleaseCanvas(&offscreen);
  return CreateOffscreenWindow(width, height);
}

BrmResult DOrlaCanvasManager::ResizeOnscreenCanvas(const DRect& rect) {
  if (onscreen == nullptr) return generalErrInvalidParameter;
  DRect size = rect;
  onscreen->SetCanvasSize(&size);
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::CopyCanvasTo(void* destination) {
  if (destination == nullptr || onscreen == nullptr) return generalErrInvalidParameter;
  unsigned char* data = nullptr;
  unsigned int stride = 0;
  const BrmResult result = BrmCanvasGetImageData(onscreen, &data, &stride);
  if (result != NO_ERROR) return result;
  if (data == nullptr) return generalErrInvalidParameter;
  // Copies whole rows including any stride padding, so the destination is sized by stride and not
  // by width. A stride of 64 bytes over 8 rows copies 512 bytes.
  std::memcpy(destination, data, static_cast<size_t>(stride) * static_cast<size_t>(canvasRect.height));
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::GetFontMgrInstance(IBrmFontManager** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  if (fontManager == nullptr) return NO_ERROR;
  // The reference is taken on the caller's behalf before the pointer is handed out, so the caller
  // has to release it.
  const BrmResult result = fontManager->AddRefFontManager();
  if (result == NO_ERROR) *out = fontManager;
  return result;
}

// Offscreen requests get a new canvas on each call, separate from window 1; onscreen requests
// share window 0's canvas and ignore the width and height. Either way the caller ends up with one
// reference to release.
BrmResult DOrlaCanvasManager::GetCanvasInstance(ICanvas** out, bool onscreenWindow, int width, int height) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = nullptr;
  if (!onscreenWindow) {
    if (width <= 0 || height <= 0) return generalErrInvalidParameter;
    return CreateCanvas(out, kCanvasTypeImage, DRect{0, 0, width, height});
  }
  if (onscreen == nullptr) return generalErrInvalidParameter;
  const BrmResult result = onscreen->AddRefCanvas();
  if (result == NO_ERROR) *out = onscreen;
  return result;
}

BrmResult DOrlaCanvasManager::RunResolutionDiagnostics(int width, int height, int docWidth, int margin) {
  return DCanvasManager::RunResolutionDiagnostics(width, height, docWidth, margin);
}

BrmResult DOrlaCanvasManager::LoadDisplayOptions(int width, int height) {
  // The document width is fixed at 8640, so an 800 pixel view works out at 8640 / 800 = 10 twips
  // per pixel.
  return RunResolutionDiagnostics(width, height, 8640, 1);
}

BrmResult DOrlaCanvasManager::GetDeviceEncoding(VString::EncodeType* encoding) {
  if (encoding == nullptr) return generalErrInvalidParameter;
  *encoding = VString::kEncodingUTF8;
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::SetFontInfo(IBrmFontManager::FontKind kind, IBrmFontManager::CharacterSet set,
                                          uint32_t size, uint32_t style) {
  if (fontManager == nullptr) return generalErrNULLPointer;
  if (onscreen == nullptr) return generalErrInvalidParameter;
  // Each division truncates, and the order matters: size 10 at zoom 750 and 144 dpi gives 7500 /
  // 1000 = 7, then 144 x 7 / 72 = 14, not 15. The result is capped at 0x7FFF before it is narrowed
  // to 32 bits.
  const uint64_t pixels = static_cast<uint64_t>(dpi) * ((static_cast<uint64_t>(zoom) * size) / 1000) / 72;
  DFontSpec spec{nullptr, set, kind, static_cast<int32_t>(std::min<uint64_t>(pixels, 0x7FFF)), (style & 1) != 0,
                 (style & 2) != 0, 1.0f};
  bool exact = false;
  BrmResult result = onscreen->SetFont(spec, &exact);
  // Both canvases need the same font because GetFontHeight measures on the offscreen one and
  // GetCharWidth on the onscreen one.
  if (result == NO_ERROR && offscreen != nullptr) result = offscreen->SetFont(spec, &exact);
  return result;
}

// Only stored: text and shapes share the canvas's single foreground colour, so each drawing call
// sets the one it needs just before it draws.
BrmResult DOrlaCanvasManager::SetTextColor(const DRGBValue& colour) {
  textColour = colour;
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::SetForeColor(const DRGBValue& colour) {
  foreColour = colour;
  return NO_ERROR;
}

// Reports on the font last set on the offscreen canvas. The height is the advance and the second
// value the descent; either pointer may be null when the caller does not want it.
BrmResult DOrlaCanvasManager::GetFontHeight(int* height, int* second) {
  if (offscreen == nullptr) return generalErrInvalidParameter;
  unsigned short ascent = 0, descent = 0, advance = 0;
  bool scalable = false;
  const BrmResult result = offscreen->GetCurrentFontProperties(nullptr, &ascent, &descent, &advance, &scalable);
  if (result != NO_ERROR) return result;
  if (height != nullptr) *height = advance;
  if (second != nullptr) *second = descent;
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::GetCharWidth(VString* text, uint32_t index, int* width) {
  if (text == nullptr || width == nullptr || onscreen == nullptr) return generalErrInvalidParameter;
  // Starts at 0 because the width is written even when the measuring call fails.
  unsigned advance = 0;
  const BrmResult result = onscreen->GetTextCharsBounds(text, index, 1, &advance);
  *width = static_cast<int>(advance);
  return result;
}

BrmResult DOrlaCanvasManager::SetDpi(uint32_t newDpi) {
  dpi = newDpi;
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::GetDpi(uint32_t* out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = dpi;
  return NO_ERROR;
}

bool DOrlaCanvasManager::IsDecorativeFont(const VString& name) {
  // A character takes at most 4 bytes in UTF-8, and the extra byte holds the terminator, so an
  // empty name still gets a buffer of 1.
  std::vector<char> text(static_cast<size_t>(name.GetNumChars()) * 4 + 1, '\0');
  if (name.GetString(text.data(), static_cast<unsigned>(text.size()), VString::kEncodingUTF8) != NO_ERROR) return false;
  // The leading :: selects the global function; without it the name would mean this method.
  return ::IsDecorativeFont(text.data());
}

BrmResult DOrlaCanvasManager::ConvertBulletCharacter(VString* bullet, const VString& fontName) {
  if (bullet == nullptr) return generalErrInvalidParameter;
  bool converted = false;
  return ConvertDecorativeBullet(fontManager, bullet, fontName, VString::kEncodingUTF8,
                                 BulletLookupFailure::kReturned, &converted);
}

BrmResult DOrlaCanvasManager::SetZoom(uint32_t newZoom) {
  // The fit calls back into SetZoom with a value of at least 1, so the recursion is one level
  // deep.
  if (newZoom == 0) return SetSlideZoomToFitScreen();
  zoom = newZoom;
  slideRect = DRect{0, 0, static_cast<int>(static_cast<uint64_t>(zoom) * kReferenceWidth / 1000),
                    static_cast<int>(static_cast<uint64_t>(zoom) * kReferenceHeight / 1000)};
  return NO_ERROR;
}

BrmResult DOrlaCanvasManager::SetSlideZoomToFitScreen() {
  const int64_t width = canvasRect.width;
  const int64_t height = canvasRect.height;
  // Takes the side that limits a 4:3 slide. A 480 x 800 buffer has 480 < 1066, so the width
  // decides: 480 x 1000 / 640 = 750. An 800 x 480 buffer has 800 >= 640, so the height decides and
  // gives 1000.
  const int64_t fitted = width < height * 4 / 3 ? width * 1000 / kReferenceWidth : height * 1000 / kReferenceHeight;
  // A fit of 0, as with an empty canvas rectangle, would make SetZoom ask for the fit again
  // without end, hence the minimum of 1.
  return SetZoom(static_cast<uint32_t>(std::max<int64_t>(1, fitted)));
}

BrmResult DOrlaCanvasManager::CalcSlideSize(const DRect& rect, int* width, int* height) {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  const int64_t w = rect.width;
  const int64_t h = rect.height;
  if (w < h * 4 / 3) {
    *width = rect.width;
    *height = static_cast<int>((w / 4) * 3);
  } else {
    *height = rect.height;
    *width = static_cast<int>(h * 4 / 3);
  }
  return NO_ERROR;
}

// Ignores the rectangle passed in and answers from the slide rectangle that Init or SetZoom last
// stored.
BrmResult DOrlaCanvasManager::GetSlideSize(const DRect&, int* width, int* height) {
  return CalcSlideSize(slideRect, width, height);
}

}  // namespace lanternarium
