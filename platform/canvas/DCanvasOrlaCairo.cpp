/*
 * Provides the surface and context that the cairo drawing code works on, and adds text and
 * pictures to it. An image canvas gets both in InitCanvas; another type gets only a glyph surface
 * there and draws into a caller's 32-bit buffer between SetBuffer and EndDrawing. Characters come
 * from the current font as gray maps. They are blended straight into an image canvas, or built on
 * the glyph surface and composited through the context for a bound buffer. Pictures are passed by
 * type to a player that draws back onto this canvas, with the scaling set to 1:1 for the time of
 * the call.
 */
#include "platform/canvas/DCanvasOrlaCairo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/canvas/CairoPixels.h"
#include "platform/fonts/DBrmGrayMap.h"
#include "platform/fonts/IBrmFont.h"
#include "platform/metafiles/MetafileEntryPoints.h"
#include "platform/pict/PictEntryPoints.h"
#include "platform/pictures/GraphicEntryPoints.h"

namespace {

// A gray map whose extents and sample rows lie inside the record it came in.
bool GrayMapUsable(const DBrmGrayMap& map) {
  // The row test counts two samples to a byte, rounded up: 7 samples need at least 4 bytes.
  if (map.width < 0 || map.height < 0 || map.bytesPerRow < (map.width + 1) / 2) return false;
  // The product is formed in 64 bits, so a large row size and height cannot wrap to a small number
  // and pass the test.
  const int64_t need = static_cast<int64_t>(kBrmGrayMapHeaderSize) +
                       static_cast<int64_t>(map.bytesPerRow) * map.height;
  return map.size >= need;
}

// The gray map of a character, handed back to its font on every path.
class GrayMapHold {
 public:
  // The font is borrowed: it must not be null and must outlive the hold, because the destructor
  // calls it.
  explicit GrayMapHold(IBrmFont* font) : font(font) {}
  ~GrayMapHold() {
    if (map != nullptr) font->FreeGrayMap(&map);
  }
  // A copy would give the same map back to the font twice.
  GrayMapHold(const GrayMapHold&) = delete;
  GrayMapHold& operator=(const GrayMapHold&) = delete;
  BrmResult Fetch(unsigned short character) { return font->GetGrayMap(character, &map); }
  const DBrmGrayMap* Get() const { return static_cast<const DBrmGrayMap*>(map); }

 private:
  IBrmFont* font;
  void* map = nullptr;
};

// Multiplies before dividing so that little precision is lost: 240 at a ratio of 3/2 gives 360.
// Negative results become 0 and large ones stop at the int maximum, so the cast in SizeCurrentFont
// cannot turn negative. The denominator must not be 0.
uint32_t ScaledTwips(int32_t size, const DRatio& ratio) {
  const int64_t v = static_cast<int64_t>(size) * ratio.numerator / ratio.denominator;
  if (v < 0) return 0;
  return v > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                             : static_cast<uint32_t>(v);
}

}  // namespace

DCanvasOrlaCairo::DCanvasOrlaCairo()
    : glyphSurface(nullptr),
      buffer(nullptr),
      pixelFormat(kPixelFormatARGB32),
      bufferWidth(0),
      bufferHeight(0),
      resolution(72),
      scaleFontFlag(false) {}

DCanvasOrlaCairo::~DCanvasOrlaCairo() {
  // Only the glyph surface is destroyed here; the drawing surface and the context are left to the
  // base destructor.
  if (glyphSurface != nullptr) cairo_surface_destroy(glyphSurface);
  glyphSurface = nullptr;
  DCanvasCore::ReleaseFont();
}

BrmResult DCanvasOrlaCairo::InitCanvas(CanvasType type, const DRect& rect, unsigned short bitDepth,
                                       IBrmFontManager* manager) {
  cairo_format_t format;
  if (bitDepth == 32)
    format = CAIRO_FORMAT_ARGB32;
  else if (bitDepth == 16)
    format = CAIRO_FORMAT_RGB16_565;
  else
    return generalErrUnknownError;
  // Only the size of rect is used; canvas coordinates start at 0, 0.
  canvasRect = DRect{0, 0, rect.width, rect.height};
  BrmResult result = InitCanvasCore(type, rect, bitDepth, &manager, nullptr);
  resolution = 72;
  if (result != NO_ERROR) return result;
  if (type == kCanvasTypeImage) {
    surface = cairo_image_surface_create(format, rect.width, rect.height);
    // Cairo reports a failed creation through the status of the returned object, not through a
    // null pointer. The failed object stays in its member and is released with the canvas.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return generalErrMemoryError;
    context = cairo_create(surface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) return generalErrMemoryError;
    return NO_ERROR;
  }
  // There is no drawing surface or context for these types until SetBuffer binds a caller's
  // pixels.
  glyphSurface = cairo_image_surface_create(format, kGlyphSurfaceSize, kGlyphSurfaceSize);
  if (cairo_surface_status(glyphSurface) != CAIRO_STATUS_SUCCESS) return generalErrMemoryError;
  return NO_ERROR;
}

BrmResult DCanvasOrlaCairo::Init(CanvasType type, const DRect& rect, IBrmFontManager* manager) {
  return InitCanvas(type, rect, 32, manager);
}

void DCanvasOrlaCairo::ReleaseDrawing() {
  if (context != nullptr) cairo_destroy(context);
  if (surface != nullptr) cairo_surface_destroy(surface);
  // Clearing both pointers makes a repeated call harmless and keeps the base destructor from
  // releasing them a second time.
  context = nullptr;
  surface = nullptr;
}

BrmResult DCanvasOrlaCairo::SetBuffer(void* pixels, PixelFormat format, int width, int height) {
  if (format != kPixelFormatARGB32) return generalErrInvalidParameter;
  // The width limit keeps width * 4, the row stride used below, within an int. Rows are taken to
  // follow each other without padding, so the buffer must hold width * 4 * height bytes.
  if (pixels == nullptr || width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
    return generalErrInvalidParameter;
  // The earlier binding is dropped only after the arguments have passed, so a rejected call leaves
  // it in use.
  ReleaseDrawing();
  buffer = pixels;
  pixelFormat = format;
  bufferWidth = width;
  bufferHeight = height;
  // Cairo draws into these pixels directly and neither copies nor frees them; the caller keeps
  // them alive while drawing goes on.
  surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                CAIRO_FORMAT_ARGB32, width, height, width * 4);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    ReleaseDrawing();
    return generalErrMemoryError;
  }
  context = cairo_create(surface);
  // The surface stays after this failure, but with a null context CheckPixels turns the pixel
  // methods away, and the next SetBuffer releases it.
  if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(context);
    context = nullptr;
    return generalErrMemoryError;
  }
  return NO_ERROR;
}

void DCanvasOrlaCairo::EndDrawing() {
  // A second call ends here. The surface is not released below; that happens in the next SetBuffer
  // or with the canvas.
  if (context == nullptr) return;
  cairo_destroy(context);
  context = nullptr;
  buffer = nullptr;
  pixelFormat = kPixelFormatARGB32;
  bufferWidth = 0;
  bufferHeight = 0;
}

void DCanvasOrlaCairo::SetScaleFontFlag(bool scale) { scaleFontFlag = scale; }

BrmResult DCanvasOrlaCairo::SetFont(const DFontSpec& spec, bool* exact) {
  DFontSpec twips = spec;
  const uint32_t points = static_cast<uint32_t>(spec.size);
  // The size comes in points of 20 twips. 12 points give 240 twips or, with the flag set and a
  // resolution of 96, 12 * 96 * 20 / 72 = 320. At the initial resolution of 72 both forms agree.
  twips.size = static_cast<int32_t>(scaleFontFlag ? points * resolution * 20u / 72u : points * 20u);
  // Calls the core version directly, because the override below would apply the resolution a
  // second time.
  return DCanvasCore::SetFontInTwips(twips, exact);
}

BrmResult DCanvasOrlaCairo::SetFontInTwips(const DFontSpec& spec, bool* exact) {
  if (!scaleFontFlag) return DCanvasCore::SetFontInTwips(spec, exact);
  DFontSpec scaled = spec;
  // The size is in twips already, so only the resolution is applied: 240 at 96 becomes 320.
  scaled.size = static_cast<int32_t>(static_cast<uint32_t>(spec.size) * resolution / 72u);
  return DCanvasCore::SetFontInTwips(scaled, exact);
}

// Applies the canvas scaling to the font itself, and the font keeps that size after the measuring.
// DrawUCharAt does not call this.
BrmResult DCanvasOrlaCairo::SizeCurrentFont() {
  if (state == nullptr) return generalErrInvalidParameter;
  if (currentFont == nullptr) return fontErrNoActiveFont;
  return currentFont->SetSizeInTwips(
      static_cast<int>(ScaledTwips(state->font.size, state->scaling)));
}

BrmResult DCanvasOrlaCairo::GetUCharPixWidth(unsigned short character, unsigned int* width) {
  if (width == nullptr) return generalErrInvalidParameter;
  BrmResult result = SizeCurrentFont();
  if (result != NO_ERROR) return result;
  GrayMapHold map(currentFont);
  result = map.Fetch(character);
  if (result != NO_ERROR) return result;
  // A font may succeed without supplying a map; such a character has no width.
  if (map.Get() == nullptr) {
    *width = 0;
    return NO_ERROR;
  }
  const DBrmGrayMap& g = *map.Get();
  // A zero whole advance means that the 16.16 fixed-point one is used, rounded to the nearest
  // pixel by adding its top fraction bit: 0x00078000, which is 7.5, gives 8, and 0x00074000 gives
  // 7.
  if (g.advanceX != 0) {
    *width = static_cast<unsigned>(static_cast<int>(g.advanceX));
  } else {
    const uint32_t fixed = static_cast<uint32_t>(g.advanceXFixed);
    *width = (fixed >> 16) + ((fixed >> 15) & 1u);
  }
  return NO_ERROR;
}

BrmResult DCanvasOrlaCairo::DrawUCharAt(unsigned short character, DPoint* origin) {
  if (origin == nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckDrawing();
  if (result != NO_ERROR) return result;
  DRect area = canvasRect;
  // A clip that leaves nothing of the canvas visible is a success with nothing drawn.
  if (ClipRect(&area, &state->clip) == 0) return NO_ERROR;
  DRGBValue color{0, 0, 0, 0};
  result = GetForegroundColor(&color);
  if (result != NO_ERROR) return result;
  if (currentFont == nullptr) return fontErrNoActiveFont;
  GrayMapHold map(currentFont);
  result = map.Fetch(character);
  if (result != NO_ERROR || map.Get() == nullptr) return result;
  const DBrmGrayMap& g = *map.Get();
  if (!GrayMapUsable(g)) return fontErrUnknownError;
  const int64_t glyphX = static_cast<int64_t>(origin->x) + g.left;
  // The top value counts upwards from the origin while rows count downwards: an origin at y = 50
  // with top = 12 starts the box at row 38.
  const int64_t glyphY = static_cast<int64_t>(origin->y) - g.top;
  // The glyph box cut to the visible area and to the surface the pixels are
  // written into.
  int64_t x0 = std::max<int64_t>(glyphX, area.x), y0 = std::max<int64_t>(glyphY, area.y);
  int64_t x1 = std::min<int64_t>(glyphX + g.width, static_cast<int64_t>(area.x) + area.width);
  int64_t y1 = std::min<int64_t>(glyphY + g.height, static_cast<int64_t>(area.y) + area.height);
  cairo_surface_t* target = canvasType == kCanvasTypeImage ? surface : glyphSurface;
  if (target == nullptr) return generalErrUnknownError;
  if (canvasType == kCanvasTypeImage) {
    x1 = std::min<int64_t>(x1, cairo_image_surface_get_width(target));
    y1 = std::min<int64_t>(y1, cairo_image_surface_get_height(target));
  } else {
    // The scratch surface bounds the box that can be drawn in one go. Raising x0 and y0 to 0
    // afterwards can only make the box smaller, so it still fits.
    x1 = std::min<int64_t>(x1, x0 + kGlyphSurfaceSize);
    y1 = std::min<int64_t>(y1, y0 + kGlyphSurfaceSize);
  }
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  if (x0 >= x1 || y0 >= y1) return NO_ERROR;
  if (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || state->bitDepth != 32)
    return NO_ERROR;
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int64_t stride = cairo_image_surface_get_stride(target);
  if (data == nullptr) return generalErrUnknownError;
  const uint32_t r = color.red, gr = color.green, b = color.blue;
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      // Samples are addressed relative to the uncut glyph box, so a glyph cut at the left or top
      // still shows its right part.
      const uint32_t v =
          g.SampleAt(static_cast<int>(x - glyphX), static_cast<int>(y - glyphY)) * 16u;
      uint32_t word = 0;
      if (canvasType == kCanvasTypeImage) {
        unsigned char* at = data + y * stride + x * 4;
        // The pixel is handled as one native 32-bit word with alpha in the top byte, which is how
        // cairo lays out ARGB32.
        std::memcpy(&word, at, 4);
        // A pixel that was opaque stays opaque, so text on a solid background leaves no holes.
        const uint32_t alpha = (word >> 24) == 255 ? 255 : v;
        // Weighs the text color by v and the existing pixel by the rest: c = 200 over d = 100 with
        // v = 128 gives (25600 + 12700) / 255 = 150.
        auto mix = [v](uint32_t c, uint32_t d) { return (c * v + d * (255 - v)) / 255; };
        word = (alpha << 24) | (mix(r, (word >> 16) & 0xFF) << 16) |
               (mix(gr, (word >> 8) & 0xFF) << 8) | mix(b, word & 0xFF);
        std::memcpy(at, &word, 4);
      } else {
        // The cut box is stored from the corner of the glyph surface, hence the subtraction of x0
        // and y0.
        unsigned char* at = data + (y - y0) * stride + (x - x0) * 4;
        // Cairo expects colors already multiplied by alpha. The shift divides by 256, so a
        // component never exceeds v: 255 with v = 128 gives 127.
        word = (v << 24) | (((r * v) >> 8) << 16) | (((gr * v) >> 8) << 8) | ((b * v) >> 8);
        std::memcpy(at, &word, 4);
      }
    }
  }
  // Cairo has to learn of the written bytes before the surface serves as a source below.
  cairo_surface_mark_dirty(target);
  if (canvasType == kCanvasTypeImage) return NO_ERROR;
  cairo_save(context);
  ApplyCurrentClip();
  cairo_set_source_surface(context, glyphSurface, static_cast<double>(x0), static_cast<double>(y0));
  // The rectangle covers just the box written above, so remains of an earlier, larger glyph on the
  // scratch surface do not appear.
  cairo_rectangle(context, static_cast<double>(x0), static_cast<double>(y0),
                  static_cast<double>(x1 - x0), static_cast<double>(y1 - y0));
  cairo_fill(context);
  cairo_restore(context);
  return NO_ERROR;
}

// A copy within one canvas always moves the memory, a bound buffer's too.
BrmResult DCanvasOrlaCairo::CopyRect(ICanvas* source, DRect* sourceRect, DPoint* to) {
  return CopyFrom(source, sourceRect, to, true);
}

BrmResult DCanvasOrlaCairo::GetNativePixel(DPoint*, DRGBValue*) { return NO_ERROR; }
BrmResult DCanvasOrlaCairo::DrawNativePixel(DPoint*) { return NO_ERROR; }

BrmResult DCanvasOrlaCairo::RenderGraphic(DGraphicParams* params) {
  if (params == nullptr || params->destRect == nullptr) return generalErrInvalidParameter;
  // The detected type is written into the caller's params, so a later call with them need not
  // detect it again.
  if (params->type == kGraphicUnknown && params->stream != nullptr)
    params->type = DetectGraphicType(params->stream);
  return RenderScaledGraphic(params);
}

// Pictures are drawn on a canvas with an image of its own; a request without a stream, or one on a
// canvas drawing into a caller's buffer, draws nothing.
BrmResult DCanvasOrlaCairo::RenderNativeGraphic(DGraphicParams* params) {
  if (params == nullptr || params->destRect == nullptr) return generalErrInvalidParameter;
  if (params->stream == nullptr || canvasType != kCanvasTypeImage) {
    // The request ends here without a player seeing the state it carries; that is noted on stderr,
    // and the result is still a success.
    if (params->state != nullptr)
      std::fputs("*** Custom data in DCanvasOrlaCairo::RenderNativeGraphic()\n", stderr);
    return NO_ERROR;
  }
  BrmResult (*render)(DGraphicParams*, ICanvas*) = nullptr;
  switch (params->type) {
    case kGraphicBMP: render = RenderBMPGraphic; break;
    case kGraphicDIB: render = RenderDIBGraphic; break;
    case kGraphicJPEG: render = RenderJPGGraphic; break;
    case kGraphicPNG: render = RenderPNGGraphic; break;
    case kGraphicWMF: render = RenderWMFGraphic; break;
    case kGraphicEMF: render = RenderEMFGraphic; break;
    case kGraphicPICT: render = RenderPICTGraphic; break;
    case kGraphicPDF: render = RenderPDFGraphic; break;
    default: return graphicsErrUnknownError;
  }
  // The destination is in device pixels already: players that draw shapes through the canvas draw
  // them unscaled. Only the ratio is changed and given back, since a progressive player keeps the
  // state it pushed from one call to the next.
  const DRatio ratio = state->scaling;
  // Comparing the two parts treats a ratio such as 2/2 as unscaled too.
  if (ratio.numerator == ratio.denominator) return render(params, this);
  BrmResult result = SetScaling(DRatio{1, 1});
  if (result == NO_ERROR) result = render(params, this);
  // The ratio is put back even when the player failed, and the player's error takes precedence
  // over one from restoring.
  BrmResult restored = SetScaling(ratio);
  return result != NO_ERROR ? result : restored;
}

BrmResult DCanvasOrlaCairo::GetNativeGraphicInfo(unsigned short type, IBrmStream* stream,
                                                 unsigned int* width, unsigned int* height,
                                                 unsigned int* third) {
  if (stream == nullptr) return generalErrInvalidParameter;
  // A type given by the caller is used without looking into the stream; a detected one is not
  // reported back.
  const unsigned kind = type == kGraphicUnknown ? DetectGraphicType(stream) : type;
  switch (kind) {
    case kGraphicBMP: return GetBMPGraphicInfo(stream, width, height, third);
    case kGraphicDIB: return GetDIBGraphicInfo(stream, width, height, third);
    case kGraphicJPEG: return GetJPGGraphicInfo(stream, width, height, third);
    case kGraphicPNG: return GetPNGGraphicInfo(stream, width, height, third);
    case kGraphicWMF: return GetWMFGraphicInfo(stream, width, height, third);
    case kGraphicEMF: return GetEMFGraphicInfo(stream, width, height, third);
    case kGraphicPICT: return GetPICTGraphicInfo(stream, width, height, third);
    default: return graphicsErrUnknownError;
  }
}
