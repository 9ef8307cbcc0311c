/*
 * Plays an enhanced metafile by turning its records into canvas calls. Init opens the parser,
 * makes the picture's frame the mapping window and pushes a canvas state; NextRecord then loads a
 * record into a reused buffer and PlayRecord acts on it. State records change the drawing context,
 * colours and current objects held in the base class, and drawing records read them when they are
 * played, so file order matters. Offsets count from the record's data, which starts after the
 * 8-byte type and size.
 */
#include "platform/metafiles/DEMFPlayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/metafiles/MetafilePlayback.h"
#include "platform/metafiles/MetafileText.h"

namespace {

enum EmfType : uint32_t {
  kEmrPolygon = 3,
  kEmrPolyline = 4,
  kEmrSetWindowOrgEx = 10,
  kEmrEof = 14,
  kEmrSetMapMode = 17,
  kEmrSetBkMode = 18,
  kEmrSetPolyFillMode = 19,
  kEmrSetTextAlign = 22,
  kEmrSetTextColor = 24,
  kEmrSetBkColor = 25,
  kEmrMoveToEx = 27,
  kEmrSetWorldTransform = 35,
  kEmrModifyWorldTransform = 36,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrEllipse = 42,
  kEmrRectangle = 43,
  kEmrArc = 45,
  kEmrChord = 46,
  kEmrPie = 47,
  kEmrLineTo = 54,
  kEmrBitBlt = 76,
  kEmrStretchBlt = 77,
  kEmrStretchDIBits = 81,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutA = 83,
  kEmrExtTextOutW = 84,
  kEmrPolygon16 = 86,
  kEmrPolyline16 = 87,
};

// The fewest data bytes each record needs; a shorter record is skipped.
unsigned EmfMinimumData(uint32_t type) {
  // Sizes leave out the 8-byte type and size, like dataBytes. A point array needs 20: 16 bytes of
  // bounds and a 4-byte count, with the points themselves checked in PlayPoints. An end record
  // needs no data, so the default 0 serves it.
  switch (type) {
    case kEmrSetMapMode: case kEmrSetBkMode: case kEmrSetPolyFillMode: case kEmrSetTextAlign:
    case kEmrSetTextColor: case kEmrSetBkColor: case kEmrSelectObject: case kEmrDeleteObject:
      return 4;
    case kEmrSetWindowOrgEx: case kEmrMoveToEx: case kEmrLineTo:
      return 8;
    case kEmrCreateBrushIndirect: case kEmrEllipse: case kEmrRectangle:
      return 16;
    case kEmrCreatePen: case kEmrPolygon: case kEmrPolyline: case kEmrPolygon16: case kEmrPolyline16:
      return 20;
    case kEmrSetWorldTransform:
      return 24;
    case kEmrModifyWorldTransform:
      return 28;
    case kEmrArc: case kEmrChord: case kEmrPie: case kEmrExtCreateFontIndirectW:
      return 32;
    case kEmrBitBlt:
      return 36;
    case kEmrExtTextOutA: case kEmrExtTextOutW:
      return 44;
    case kEmrStretchDIBits:
      return 72;
    case kEmrStretchBlt:
      return 80;
    default:
      return 0;
  }
}

constexpr uint32_t kEmfMaxPoints = 65535;  // the canvas's polygons take 16-bit counts

int32_t S32(const DByteView& view, size_t offset) { return int32_t(view.U32(offset)); }

// Copies the bits, since a numeric cast would convert the integer's value. The result may be
// infinite or not a number, which CanMap looks for before drawing.
double F32(const DByteView& view, size_t offset) {
  const uint32_t bits = view.U32(offset);
  float value = 0;
  std::memcpy(&value, &bits, sizeof(value));
  return double(value);
}

wmfXform_t XformAt(const DByteView& view, size_t offset) {
  return wmfXform_t{F32(view, offset),      F32(view, offset + 4),  F32(view, offset + 8),
                    F32(view, offset + 12), F32(view, offset + 16), F32(view, offset + 20)};
}

bool Finite(const wmfXform_t& x) {
  return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) && std::isfinite(x.eM22) &&
         std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

}  // namespace

// The base class starts with window extents of 1024; zeroing them and the pixel sizes makes CanMap
// refuse to draw until Init has read the real values.
DEMFPlayer::DEMFPlayer() {
  std::memset(&scratch, 0, sizeof(scratch));
  dc.windowExtX = 0;
  dc.windowExtY = 0;
  pixelWidth = 0;
  pixelHeight = 0;
}

// The state is popped while this player still holds its canvas reference, and only if Init managed
// to push one. After a failed Init the buffer and parser may be null, which free and delete
// accept.
DEMFPlayer::~DEMFPlayer() {
  if (statePushed && canvas != nullptr) canvas->PopState();
  std::free(record);
  delete parser;
  if (canvas != nullptr) canvas->ReleaseCanvas();
}

// A second call is refused once parser is set, even if the first could not read the header.
// Without a canvas, Init stops after the parser, window and buffer are ready.
BrmResult DEMFPlayer::Init(IBrmStream* stream, DRect* dest, ICanvas* target) {
  if (stream == nullptr) return generalErrInvalidParameter;
  if (parser != nullptr) return generalErrInvalidParameter;
  if (dest != nullptr) destination = *dest;
  if (target != nullptr) {
    canvas = target;
    canvas->AddRefCanvas();
  }
  parser = new (std::nothrow) DEMFParser();
  if (parser == nullptr) return graphicsErrMemoryError;
  DRect frame = {0, 0, 0, 0};
  BrmResult result = parser->Init(stream);
  if (result == NO_ERROR) result = parser->GetPixelSize(&pixelWidth, &pixelHeight);
  if (result == NO_ERROR) result = parser->GetBoundingRect(&frame);
  // The frame is the mapping window, so TranslateCoords sends its corners to those of the
  // destination. After a failed header read it is still all zero, and CanMap refuses zero extents.
  dc.windowOrgX = frame.x;
  dc.windowOrgY = frame.y;
  dc.windowExtX = frame.width;
  dc.windowExtY = frame.height;
  wmfObject_t free;
  std::memset(&free, 0, sizeof(free));
  for (int i = 0; i < 16; ++i) objects.AddItem(free);
  ModifyWorldTransform(&dc.transform, nullptr, 1);
  if (result == NO_ERROR) {
    parser->GetMaxRecordSize(&capacity);
    if (capacity == 0) capacity = kRecordCapacity;
    record = static_cast<unsigned char*>(std::malloc(capacity));
    recordBytes = capacity;
    if (record == nullptr) result = graphicsErrMemoryError;
  }
  if (canvas == nullptr || result != NO_ERROR) return result;
  result = canvas->PushState();
  if (result != NO_ERROR) return result;
  statePushed = true;
  result = canvas->SetTextAnchorPoint(kTextAnchorTop);
  if (result == NO_ERROR) result = canvas->SetClipRect(&destination);
  return result;
}

BrmResult DEMFPlayer::Play(unsigned int* percentDone, bool playAll) {
  return metafileplayback::PlayRecords(this, percentDone, playAll);
}

BrmResult DEMFPlayer::GetInfo(unsigned int* width, unsigned int* height, unsigned int* depth) {
  if (width == nullptr || height == nullptr || depth == nullptr || parser == nullptr)
    return generalErrInvalidParameter;
  DRect frame = {0, 0, 0, 0};
  const BrmResult result = parser->GetBoundingRect(&frame);
  if (result != NO_ERROR) return result;
  *width = unsigned(frame.width);
  *height = unsigned(frame.height);
  *depth = 8;
  return NO_ERROR;
}

// The point goes through the world transform, pixelWidth turns device pixels into the frame's
// unit, and the position within the window becomes the same fraction of the destination. With a
// pixel width of 25, a window from 0 to 10000 and a destination at 10 with width 200, x = 100
// gives 2500, a quarter of the window, and so 60. The extents are divisors, which is why
// PlayRecord calls CanMap before drawing.
BrmResult DEMFPlayer::TranslateCoords(int x, int y, double* dx, double* dy) const {
  if (dx == nullptr || dy == nullptr) return generalErrInvalidParameter;
  double tx = x, ty = y;
  if (dc.transformOn) {
    const wmfXform_t& t = dc.transform;
    tx = x * t.eM11 + y * t.eM21 + t.eDx;
    ty = x * t.eM12 + y * t.eM22 + t.eDy;
  }
  *dx = (tx * pixelWidth - dc.windowOrgX) / double(dc.windowExtX) * destination.width + destination.x;
  *dy = (ty * pixelHeight - dc.windowOrgY) / double(dc.windowExtY) * destination.height + destination.y;
  return NO_ERROR;
}

BrmResult DEMFPlayer::TranslateCoords(int x, int y, DPoint* point) const {
  if (point == nullptr) return generalErrInvalidParameter;
  double dx = 0, dy = 0;
  TranslateCoords(x, y, &dx, &dy);
  *point = DPoint{ToCanvas(dx), ToCanvas(dy)};
  return NO_ERROR;
}

BrmResult DEMFPlayer::ReadPoint(const unsigned char* p, DPoint* point) const {
  const DByteView view(p, 8);
  return TranslateCoords(S32(view, 0), S32(view, 4), point);
}

// Both corners are mapped and the size is their difference, so a mirroring transform gives a
// negative width or height. The subtraction is done in double because clamped corners can lie
// further apart than an int holds.
BrmResult DEMFPlayer::ReadRect(const unsigned char* p, DRect* rect) const {
  if (rect == nullptr) return generalErrInvalidParameter;
  const DByteView view(p, 16);
  DPoint first, second;
  TranslateCoords(S32(view, 0), S32(view, 4), &first);
  TranslateCoords(S32(view, 8), S32(view, 12), &second);
  *rect = DRect{first.x, first.y, ToCanvas(double(second.x) - first.x), ToCanvas(double(second.y) - first.y)};
  return NO_ERROR;
}

namespace {

// pointBytes is 8 for 32-bit pairs and 4 for 16-bit pairs. The count is read from the data again
// and not compared with the record's size here; PlayPoints does that before calling.
template <class Player>
BrmResult EmfPointArray(const Player& player, const unsigned char* p, unsigned int* count, DPoint** points,
                        size_t pointBytes) {
  if (p == nullptr || count == nullptr || points == nullptr) return generalErrInvalidParameter;
  const DByteView head(p, 4);
  *count = head.U32(0);
  const DByteView view(p + 4, size_t(*count) * pointBytes);
  *points = static_cast<DPoint*>(std::malloc(sizeof(DPoint) * (*count > 0 ? *count : 1)));
  if (*points == nullptr) return graphicsErrMemoryError;
  for (size_t i = 0; i < *count; ++i) {
    const size_t at = i * pointBytes;
    // The int16_t cast restores the sign: 0xFFFE has to become -2, not 65534.
    const int x = pointBytes == 8 ? S32(view, at) : int16_t(view.U16(at));
    const int y = pointBytes == 8 ? S32(view, at + 4) : int16_t(view.U16(at + 2));
    player.TranslateCoords(x, y, &(*points)[i]);
  }
  return NO_ERROR;
}

}  // namespace

BrmResult DEMFPlayer::GetLongPointArray(const unsigned char* p, unsigned int* count, DPoint** points) const {
  return EmfPointArray(*this, p, count, points, 8);
}

BrmResult DEMFPlayer::GetPointArray(const unsigned char* p, unsigned int* count, DPoint** points) const {
  return EmfPointArray(*this, p, count, points, 4);
}

// Unlike in ReadRect, only the corner takes the whole transform; the extents are scaled by eM11
// and eM22 alone.
DRect DEMFPlayer::MapBox(int32_t x, int32_t y, int32_t width, int32_t height) const {
  DPoint corner;
  TranslateCoords(x, y, &corner);
  return DRect{corner.x, corner.y, ToCanvas(TranslateWidth(width)), ToCanvas(TranslateHeight(height))};
}

BrmResult DEMFPlayer::HandleStretchBlt(unsigned char* p, unsigned int size, ICanvas* target) {
  if (p == nullptr || target == nullptr || size < 80) return generalErrInvalidParameter;
  const DByteView view(p, size);
  DRect rect = MapBox(S32(view, 16), S32(view, 20), S32(view, 24), S32(view, 28));
  // A zero bitmap offset means the record has no source bitmap. The box is then filled in opaque
  // mode only, with a solid brush's colour or else the background colour.
  if (view.U32(76) == 0) {
    if (backgroundMode != 2) return NO_ERROR;
    DRGBValue colour = ConvertColor(currentBrush.style == 0 ? currentBrush.color : backgroundColor);
    const BrmResult result = target->SetForegroundColor(&colour);
    return result != NO_ERROR ? result : target->FillRect(&rect, 0);
  }
  if (size < 104) return NO_ERROR;
  DrawEmbeddedBitmap(p + 100, size - 100, rect);
  return NO_ERROR;
}

BrmResult DEMFPlayer::HandleStretchDib(unsigned char* p, unsigned int size, ICanvas* target) {
  if (p == nullptr || target == nullptr || size < 72) return generalErrInvalidParameter;
  const DByteView view(p, size);
  // Offset 40 locates the bitmap header and is 0 without a bitmap. The destination's size sits at
  // 64 and 68, apart from its corner at 16 and 20.
  if (view.U32(40) == 0 || size < 76) return NO_ERROR;
  const DRect rect = MapBox(S32(view, 16), S32(view, 20), S32(view, 64), S32(view, 68));
  DrawEmbeddedBitmap(p + 72, size - 72, rect);
  return NO_ERROR;
}

// Offers the parser the shared buffer first. If the record doesn't fit, the parser reports its
// size and stays at its start, so the same record can be asked for again with a buffer of that
// size. capacity isn't raised: after a 24000-byte record the next call again offers 10000 bytes of
// the larger buffer.
BrmResult DEMFPlayer::NextRecord() {
  if (parser == nullptr || record == nullptr) return generalErrNotInitialized;
  unsigned size = capacity;
  BrmResult result = parser->GetNextOperand(&type, record, &size);
  if (result == generalErrBufferTooSmall) {
    // The parser checked the record against the data left, so its size is one the file holds.
    std::free(record);
    recordBytes = 0;
    record = static_cast<unsigned char*>(std::malloc(size));
    if (record == nullptr) return graphicsErrMemoryError;
    recordBytes = size;
    result = parser->GetNextOperand(&type, record, &size);
  }
  if (result == NO_ERROR) dataBytes = size;
  return result;
}

// TranslateCoords divides by the extents, so zero is refused. A pixel size or transform that isn't
// finite would spread into the mapped coordinates.
bool DEMFPlayer::CanMap() const {
  if (dc.windowExtX == 0 || dc.windowExtY == 0) return false;
  if (!std::isfinite(pixelWidth) || !std::isfinite(pixelHeight) || pixelWidth == 0 || pixelHeight == 0)
    return false;
  return !dc.transformOn || Finite(dc.transform);
}

BrmResult DEMFPlayer::PlayRecord() {
  const DByteView view(record, dataBytes);
  // A short record counts as played, so playback goes on. Past this test, the reads at fixed
  // offsets stay inside the record.
  if (dataBytes < EmfMinimumData(type)) return NO_ERROR;
  switch (type) {
    case kEmrEof:
      finished = true;
      return NO_ERROR;
    case kEmrSetWindowOrgEx:
      dc.windowOrgX = S32(view, 0);
      dc.windowOrgY = S32(view, 4);
      return NO_ERROR;
    case kEmrSetMapMode:
      mappingMode = S32(view, 0);
      return NO_ERROR;
    case kEmrSetBkMode:
      backgroundMode = view.U32(0) == 1 ? 1 : 2;
      return NO_ERROR;
    case kEmrSetPolyFillMode:
      polyFillMode = uint16_t(view.U32(0));
      return NO_ERROR;
    case kEmrSetTextAlign:
      return canvas != nullptr ? SetTextAlign(view.U32(0)) : NO_ERROR;
    case kEmrSetTextColor:
      textColor = view.U32(0);
      return NO_ERROR;
    case kEmrSetBkColor:
      backgroundColor = view.U32(0);
      return NO_ERROR;
    case kEmrMoveToEx:
      BoundsScan();
      // Kept in logical units and mapped when a line is drawn, so a transform set in between
      // applies to the line's start as well.
      dc.currentX = S32(view, 0);
      dc.currentY = S32(view, 4);
      return NO_ERROR;
    case kEmrSetWorldTransform:
      dc.transform = XformAt(view, 0);
      dc.transformOn = true;
      return NO_ERROR;
    case kEmrModifyWorldTransform: {
      const wmfXform_t with = XformAt(view, 0);
      ModifyWorldTransform(&dc.transform, &with, view.U32(24));
      dc.transformOn = true;
      return NO_ERROR;
    }
    case kEmrSelectObject:
      SelectObject(view.U32(0));
      return NO_ERROR;
    case kEmrDeleteObject:
      if (S32(view, 0) < 0) return NO_ERROR;
      return FreeObject(view.U32(0));
    case kEmrCreatePen:
    case kEmrCreateBrushIndirect:
    case kEmrExtCreateFontIndirectW:
      PlayObject(view);
      return NO_ERROR;
    default:
      break;
  }
  // The state and object records above take effect in any case; drawing is skipped, as a success,
  // without a canvas or a usable mapping.
  if (canvas == nullptr || !CanMap()) return NO_ERROR;
  switch (type) {
    case kEmrPolygon:
    case kEmrPolygon16:
      return PlayPoints(view, true, type == kEmrPolygon);
    case kEmrPolyline:
    case kEmrPolyline16:
      return PlayPoints(view, false, type == kEmrPolyline);
    case kEmrEllipse:
    case kEmrRectangle:
    case kEmrArc:
    case kEmrChord:
    case kEmrPie:
      return PlayShape(view);
    case kEmrLineTo: {
      BoundsScan();
      DPoint from, to;
      TranslateCoords(dc.currentX, dc.currentY, &from);
      TranslateCoords(S32(view, 0), S32(view, 4), &to);
      SetCanvasProperties(canvas);
      const BrmResult result = canvas->DrawLine(&from, &to);
      dc.currentX = S32(view, 0);
      dc.currentY = S32(view, 4);
      return result;
    }
    case kEmrBitBlt:
      return PlayBitBlt(view);
    case kEmrStretchBlt:
      BoundsScan();
      return HandleStretchBlt(record, dataBytes, canvas);
    case kEmrStretchDIBits:
      BoundsScan();
      return HandleStretchDib(record, dataBytes, canvas);
    case kEmrExtTextOutA:
    case kEmrExtTextOutW:
      return PlayText(view);
    default:
      return NO_ERROR;
  }
}

// With the top bit clear, index is a slot in the object table; with it set, the low byte picks a
// stock object. 0x80000005 gives the hollow brush and 0x80000007 the black pen. Numbers above 8,
// such as the stock fonts, change nothing.
void DEMFPlayer::SelectObject(uint32_t index) {
  if ((index & 0x80000000u) == 0) {
    SelectStoredObject(index);
    return;
  }
  static const uint32_t kStockBrushColours[6] = {0x00FFFFFF, 0x00C0C0C0, 0x00808080, 0x00404040, 0, 0x00FFFFFF};
  const uint32_t stock = index & 0xFF;
  if (stock <= 5) currentBrush = wmfBrush_t{uint16_t(stock == 5 ? 1 : 0), 0, kStockBrushColours[stock]};
  if (stock >= 6 && stock <= 8)
    currentPen = wmfPen_t{uint16_t(stock == 8 ? 5 : 0), 1.0, 1.0, stock == 6 ? 0x00FFFFFFu : 0u};
}

void DEMFPlayer::PlayObject(const DByteView& view) {
  if (type == kEmrCreatePen) {
    if (S32(view, 0) >= 0) MakePen(uint16_t(view.U32(4)), S32(view, 8), view.U32(16));
    return;
  }
  if (type == kEmrCreateBrushIndirect) {
    if (S32(view, 0) >= 0) MakeBrush(uint16_t(view.U32(4)), view.U32(8), uint16_t(view.U32(12)));
    return;
  }
  wmfFont_t font;
  std::memset(&font, 0, sizeof(font));
  // Only the magnitude of the height is kept. It is taken in 64 bits because the lowest 32-bit
  // value has no positive counterpart in 32 bits.
  font.height = uint16_t(std::llabs(int64_t(S32(view, 4))));
  font.width = int16_t(std::llabs(int64_t(S32(view, 8))));
  font.escapement = int16_t(view.U32(12));
  font.orientation = int16_t(view.U32(16));
  font.weight = int16_t(view.U32(20));
  font.italic = view.U8(24);
  font.underline = view.U8(25);
  font.strikeOut = view.U8(26);
  font.charSet = view.U8(27);
  font.outPrecision = view.U8(28);
  font.clipPrecision = view.U8(29);
  font.quality = view.U8(30);
  font.pitchAndFamily = view.U8(31);
  // The minimum size covers only the fields before the name, so each character is checked against
  // the record's end. Stopping at 31 leaves the last byte zero from the memset.
  for (size_t i = 0; i < 31 && view.Has(32 + 2 * i, 2) && view.U16(32 + 2 * i) != 0; ++i)
    font.faceName[i] = char(view.U16(32 + 2 * i) & 0xFF);
  MakeFont(font);
}

BrmResult DEMFPlayer::PlayShape(const DByteView& view) {
  if (type == kEmrRectangle) BoundsScan();
  DRect rect;
  ReadRect(view.At(0, 16), &rect);
  SetCanvasProperties(canvas);
  if (type == kEmrEllipse) return RenderEllipse(&rect, canvas);
  if (type == kEmrRectangle) return RenderRect(&rect, canvas);
  // Ellipses and rectangles have returned by now: their records may hold only the 16 bytes of the
  // box, while the remaining shapes carry two more points.
  DPoint start, end;
  ReadPoint(view.At(16, 8), &start);
  ReadPoint(view.At(24, 8), &end);
  if (type == kEmrArc) return RenderArc(&rect, &end, &start, canvas);
  if (type == kEmrChord) return RenderChord(&rect, &end, &start, canvas);
  return RenderPie(&rect, &end, &start, canvas);
}

BrmResult DEMFPlayer::PlayPoints(const DByteView& view, bool closed, bool longPoints) {
  BoundsScan();
  const uint32_t count = view.U32(16);
  const size_t pointBytes = longPoints ? 8 : 4;
  // The limit keeps the casts to unsigned short below exact. Three 16-bit points need 12 bytes
  // after offset 20, so the record must hold at least 32.
  if (count == 0 || count > kEmfMaxPoints || !view.Has(20, size_t(count) * pointBytes)) return NO_ERROR;
  DPoint* points = nullptr;
  unsigned read = 0;
  BrmResult result = longPoints ? GetLongPointArray(view.At(16, 4 + size_t(count) * 8), &read, &points)
                                : GetPointArray(view.At(16, 4 + size_t(count) * 4), &read, &points);
  if (result != NO_ERROR) return result;
  SetCanvasProperties(canvas);
  result = closed ? RenderPolygon((unsigned short)count, points, canvas)
                  : canvas->DrawPolyLine((unsigned short)count, points);
  std::free(points);
  return result;
}

BrmResult DEMFPlayer::PlayBitBlt(const DByteView& view) {
  // This raster operation leaves the destination as it is. Others are painted as a rectangle in
  // the current brush and pen colours.
  if (view.U32(32) == 0x00AA0029) return NO_ERROR;
  DRect rect = MapBox(S32(view, 16), S32(view, 20), S32(view, 24), S32(view, 28));
  return RenderRect(&rect, canvas);
}

BrmResult DEMFPlayer::PlayText(const DByteView& view) {
  const uint32_t count = view.U32(36);
  const uint64_t offset = view.U32(40);
  const uint64_t unitBytes = type == kEmrExtTextOutW ? 2 : 1;
  // The offset counts from the start of the record, so 8 is taken off: 76 becomes 68 in the data.
  // The test against 8 comes first because the subtraction is unsigned, and the sum is in 64 bits
  // so that a huge count can't wrap.
  if (count == 0 || offset <= 8 || offset - 8 + uint64_t(count) * unitBytes >= dataBytes) return NO_ERROR;
  const size_t at = size_t(offset - 8);
  const uint8_t* bytes = view.At(at, size_t(count) * unitBytes);
  const std::string text = type == kEmrExtTextOutW ? metafiletext::Utf16ToUtf8(bytes, count)
                                                   : metafiletext::Latin1ToUtf8(bytes, count, nullptr);
  DPoint reference;
  ReadPoint(view.At(28, 8), &reference);
  return DrawText(text.data(), unsigned(text.size()), VString::kEncodingUTF8, count, &reference);
}
