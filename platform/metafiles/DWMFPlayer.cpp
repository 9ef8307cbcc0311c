/*
 * Replays a Windows metafile on a canvas, one record at a time. Init prepares the parser, the
 * record buffer and the canvas state; NextRecord then loads a record into the shared buffer, and
 * PlayRecord acts on the function and bytes found there, so the two must alternate. State records
 * change the drawing state or the object table, while drawing records map their logical
 * coordinates through the window origin and extent into the destination and then draw. Parameters
 * mostly lie in reverse order, y before x and bottom before top, which explains the offsets used
 * throughout.
 */
#include "platform/metafiles/DWMFPlayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/metafiles/MetafilePlayback.h"
#include "platform/metafiles/MetafileStream.h"
#include "platform/metafiles/MetafileText.h"

namespace {

// Record functions the player carries out.
enum WmfFunction : uint16_t {
  kSaveDC = 0x001E,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetPolyFillMode = 0x0106,
  kRestoreDC = 0x0127,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDibCreatePatternBrush = 0x0142,
  kDeleteObject = 0x01F0,
  kCreatePatternBrush = 0x01F9,
  kCreatePalette = 0x00F7,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kScaleViewportExt = 0x0412,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kCreateRegion = 0x06FF,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kExtTextOut = 0x0A32,
  kDibStretchBlt = 0x0B41,
  kStretchDib = 0x0F43,
};

// The fewest parameter bytes each record needs; a shorter record is skipped.
unsigned WmfMinimumParameters(uint16_t function) {
  switch (function) {
    case kSetBkMode: case kSetMapMode: case kSetPolyFillMode: case kSelectObject: case kSetTextAlign:
    case kDeleteObject: case kPolygon: case kPolyline: case kTextOut: case kPolyPolygon:
      return 2;
    case kSetBkColor: case kSetTextColor: case kSetWindowOrg: case kSetWindowExt: case kLineTo: case kMoveTo:
      return 4;
    case kCreateBrushIndirect: case kScaleViewportExt: case kEllipse: case kRectangle: case kExtTextOut:
      return 8;
    case kCreatePenIndirect:
      return 10;
    case kRoundRect:
      return 12;
    case kArc: case kPie: case kChord:
      return 16;
    case kCreateFontIndirect:
      return 18;
    case kDibStretchBlt:
      return 24;
    case kStretchDib:
      return 26;
    default:
      return 0;
  }
}

// Coordinates and indexes are signed 16-bit values, so the bytes FF FF must read as -1 and not
// 65535.
int16_t S16(const DByteView& view, size_t offset) { return int16_t(view.U16(offset)); }

// An object the player does not draw with still takes its slot, so that later indexes stay right.
constexpr uint32_t kWmfObjectOther = 3;

}  // namespace

DWMFPlayer::DWMFPlayer() { std::memset(&scratch, 0, sizeof(scratch)); }

DWMFPlayer::~DWMFPlayer() {
  // The pop undoes the push made in Init, and only if that push succeeded; it has to come before
  // the canvas reference is released.
  if (statePushed && canvas != nullptr) canvas->PopState();
  std::free(record);
  delete parser;
  if (canvas != nullptr) canvas->ReleaseCanvas();
}

// A player can be initialised once: as soon as the parser exists, a second call is refused, even
// when the first one failed later on. The canvas may be null; state records are then still
// followed, but nothing is drawn. Whatever a failed call has acquired is left to the destructor.
BrmResult DWMFPlayer::Init(IBrmStream* stream, DRect* dest, ICanvas* target) {
  if (stream == nullptr) return generalErrInvalidParameter;
  if (parser != nullptr) return generalErrInvalidParameter;
  if (dest != nullptr) destination = *dest;
  if (target != nullptr) {
    canvas = target;
    canvas->AddRefCanvas();
  }
  parser = new (std::nothrow) DWMFParser();
  if (parser == nullptr) return graphicsErrMemoryError;
  BrmResult result = parser->Init(stream);
  if (result != NO_ERROR) return result;
  parser->GetObjectsSize(&headerObjects);
  // This comes before the clip rectangle is set and before any point is mapped, since both use
  // destination.
  if (canvas != nullptr) MassageDestRect(&destination, canvas);
  parser->GetMaxRecordSize(&capacityWords);
  // The header's largest record is believed only as far as the data goes.
  uint64_t bytes = uint64_t(capacityWords) * 2;
  uint64_t left = 0;
  // Since left counts from the first record, no record that fits the data can exceed this bound.
  // If the header claims 1,000,000 words but 500 bytes remain, 506 bytes are allocated instead of
  // 2,000,000.
  if (metafilestream::BytesLeft(stream, &left) && bytes > left + 6) bytes = left + 6;
  if (bytes > 0x7FFFFFFF) bytes = 0x7FFFFFFF;
  recordBytes = unsigned(bytes);
  // At least one byte is requested because malloc(0) may return null, which would look like a lack
  // of memory.
  record = static_cast<unsigned char*>(std::malloc(recordBytes > 0 ? recordBytes : 1));
  if (record == nullptr) return graphicsErrMemoryError;
  if (canvas == nullptr) return NO_ERROR;
  // The text anchor and clip rectangle set below would otherwise stay behind on the caller's
  // canvas.
  result = canvas->PushState();
  if (result != NO_ERROR) return result;
  statePushed = true;
  result = canvas->SetTextAnchorPoint(kTextAnchorTop);
  if (result == NO_ERROR) result = canvas->SetClipRect(&destination);
  return result;
}

BrmResult DWMFPlayer::Play(unsigned int* percentDone, bool playAll) {
  return metafileplayback::PlayRecords(this, percentDone, playAll);
}

// The answer is the same for every metafile; nothing from the header enters it.
BrmResult DWMFPlayer::GetInfo(unsigned int* width, unsigned int* height, unsigned int* depth) {
  if (width == nullptr || height == nullptr || depth == nullptr) return generalErrInvalidParameter;
  *width = 1;
  *height = 1;
  *depth = 8;
  return NO_ERROR;
}

// Shifts by the window origin, scales by destination size over window extent, then adds the
// destination corner. With origin 100, extent 200, destination x 10 and width 400, x = 150 becomes
// 50 * 400 / 200 + 10 = 110. The result keeps its fraction; the overload for DPoint truncates it
// through ToCanvas.
BrmResult DWMFPlayer::TranslateCoords(short x, short y, double* dx, double* dy) const {
  if (dx == nullptr || dy == nullptr) return generalErrInvalidParameter;
  *dx = (double(x) - dc.windowOrgX) * destination.width / double(dc.windowExtX) + destination.x;
  *dy = (double(y) - dc.windowOrgY) * destination.height / double(dc.windowExtY) + destination.y;
  return NO_ERROR;
}

BrmResult DWMFPlayer::TranslateCoords(short x, short y, DPoint* point) const {
  if (point == nullptr) return generalErrInvalidParameter;
  double dx = 0, dy = 0;
  TranslateCoords(x, y, &dx, &dy);
  *point = DPoint{ToCanvas(dx), ToCanvas(dy)};
  return NO_ERROR;
}

BrmResult DWMFPlayer::ReadPoint(const unsigned char* p, DPoint* point) const {
  const DByteView view(p, 4);
  return TranslateCoords(S16(view, 2), S16(view, 0), point);
}

// The four words are bottom, right, top, left. Width and height are taken between the corners
// after truncation, so the far edge lands where the same point would land on its own: 10.6 and
// 20.4 become 10 and 20, width 10. They are negative when the corners are swapped, and subtracting
// as double avoids integer overflow.
BrmResult DWMFPlayer::ReadRect(const unsigned char* p, DRect* rect) const {
  if (rect == nullptr) return generalErrInvalidParameter;
  const DByteView view(p, 8);
  DPoint topLeft, bottomRight;
  TranslateCoords(S16(view, 6), S16(view, 4), &topLeft);
  TranslateCoords(S16(view, 2), S16(view, 0), &bottomRight);
  *rect = DRect{topLeft.x, topLeft.y, ToCanvas(double(bottomRight.x) - topLeft.x),
                ToCanvas(double(bottomRight.y) - topLeft.y)};
  return NO_ERROR;
}

// Unlike single points, the points of a list are stored x first. The caller must have checked that
// count * 4 bytes are present, and must release the array with std::free. A count of 0 still
// allocates one element, so null means only a failed allocation.
BrmResult DWMFPlayer::GetPointArray(const unsigned char* p, unsigned short count, DPoint** points) const {
  if (points == nullptr) return generalErrInvalidParameter;
  *points = static_cast<DPoint*>(std::malloc(sizeof(DPoint) * (count > 0 ? count : 1)));
  if (*points == nullptr) return graphicsErrMemoryError;
  const DByteView view(p, size_t(count) * 4);
  for (unsigned i = 0; i < count; ++i) TranslateCoords(S16(view, 4 * i), S16(view, 4 * i + 2), &(*points)[i]);
  return NO_ERROR;
}

namespace {

// The destination of a bitmap record: the corner mapped, the sizes read as unsigned numbers.
struct WmfBitmapPlace {
  double x, y, width, height;
};

// The fields follow heightAt in steps of two bytes: height, width, y, x. Both bitmap records share
// this layout and differ only in where it starts.
WmfBitmapPlace PlaceBitmap(const DWMFPlayer& player, const DByteView& view, size_t heightAt) {
  WmfBitmapPlace place = {0, 0, 0, 0};
  player.TranslateCoords(S16(view, heightAt + 6), S16(view, heightAt + 4), &place.x, &place.y);
  place.width = player.TranslateWidth(double(view.U16(heightAt + 2)));
  place.height = player.TranslateHeight(double(view.U16(heightAt)));
  return place;
}

}  // namespace

BrmResult DWMFPlayer::HandleDibStretchBlt(unsigned char* p, unsigned int size, ICanvas* target) {
  if (p == nullptr || target == nullptr || size < 24) return generalErrInvalidParameter;
  const DByteView view(p, size);
  // Height, width, y and x occupy bytes 12 to 19, and the DIB follows at 20; the minimum of 24
  // bytes leaves at least 4 for it.
  const WmfBitmapPlace place = PlaceBitmap(*this, view, 12);
  const DRect rect = {ToCanvas(place.x), ToCanvas(place.y), ToCanvas(place.width), ToCanvas(place.height)};
  return DrawEmbeddedBitmap(p + 20, size - 20, rect);
}

BrmResult DWMFPlayer::HandleStretchDib(unsigned char* p, unsigned int size, ICanvas* target) {
  if (p == nullptr || target == nullptr) return generalErrInvalidParameter;
  const DByteView view(p, size);
  // If the first four bytes hold this value, everything behind them lies two bytes further on: the
  // placement starts at 16 instead of 14 and the bitmap at 24 instead of 22.
  const size_t shift = view.U32(0) == 0x00F00021 ? 2 : 0;
  const size_t bitmapAt = 22 + shift;
  // The general minimum of 26 bytes covers only the unshifted layout; the shifted one needs 28.
  if (size < bitmapAt + 4) return generalErrInvalidParameter;
  const WmfBitmapPlace place = PlaceBitmap(*this, view, 14 + shift);
  // Example: y 10.6 and height 5.5 truncate to 10 and 5, ending at 15, although the true bottom is
  // 16.1. The fractions add up to 1.1, so the height becomes 6 and the bottom 16. The threshold
  // just under 1 absorbs rounding error in the sum, and the INT32_MAX test keeps the increment
  // from overflowing.
  int height = ToCanvas(place.height);
  // The bottom edge is kept when truncating the corner and the height would lose it.
  if ((place.y - std::floor(place.y)) + (place.height - std::floor(place.height)) >= 0.99999999 && height < INT32_MAX)
    ++height;
  const DRect rect = {ToCanvas(place.x), ToCanvas(place.y), ToCanvas(place.width), height};
  // The drawing result is dropped, so a bitmap that cannot be drawn does not make the record fail;
  // HandleDibStretchBlt does pass its result on.
  DrawEmbeddedBitmap(p + bitmapAt, unsigned(size - bitmapAt), rect);
  return NO_ERROR;
}

BrmResult DWMFPlayer::NextRecord() {
  if (parser == nullptr || record == nullptr) return generalErrNotInitialized;
  // Goes in as the buffer's capacity and comes back as the number of parameter bytes, which is
  // kept only on success. The parser's end-of-picture code passes through unchanged.
  unsigned size = recordBytes;
  const BrmResult result = parser->GetNextOperand(&function, record, &size);
  if (result == NO_ERROR) parameterBytes = size;
  return result;
}

// The first switch handles state and object records, which must take effect even without a canvas
// because later records depend on them. The second handles drawing. Records too short for their
// function, and unknown ones, count as played.
BrmResult DWMFPlayer::PlayRecord() {
  const DByteView view(record, parameterBytes);
  if (parameterBytes < WmfMinimumParameters(function)) return NO_ERROR;
  switch (function) {
    case kSaveDC:
    {
      // savedDepth counts the saves still open, which is what enforces the limit on the stack.
      if (savedDepth >= kMaxSavedContexts) return graphicsErrStateStackError;
      const BrmResult result = savedContexts.Push(dc);
      if (result == NO_ERROR) ++savedDepth;
      return result;
    }
    case kRestoreDC:
      dc = savedContexts.Pop();
      if (savedDepth > 0) --savedDepth;
      return NO_ERROR;
    case kSetBkMode:
      backgroundMode = view.U16(0) == 1 ? 1 : 2;
      return NO_ERROR;
    case kSetMapMode:
      mappingMode = S16(view, 0);
      return NO_ERROR;
    case kSetPolyFillMode:
      polyFillMode = view.U16(0);
      return NO_ERROR;
    case kSelectObject:
      // A negative index is ignored; cast to unsigned it would turn into a very large one.
      if (S16(view, 0) >= 0) SelectStoredObject(uint32_t(S16(view, 0)));
      return NO_ERROR;
    case kDeleteObject:
      if (S16(view, 0) >= 0) FreeObject(uint32_t(S16(view, 0)));
      return NO_ERROR;
    case kSetTextAlign:
      return canvas != nullptr ? SetTextAlign(view.U16(0)) : NO_ERROR;
    case kSetBkColor:
      backgroundColor = view.U32(0);
      return NO_ERROR;
    case kSetTextColor:
      textColor = view.U32(0);
      return NO_ERROR;
    case kSetWindowOrg:
      dc.windowOrgY = S16(view, 0);
      dc.windowOrgX = S16(view, 2);
      return NO_ERROR;
    case kSetWindowExt:
      dc.windowExtY = S16(view, 0);
      dc.windowExtX = S16(view, 2);
      return NO_ERROR;
    case kMoveTo:
      dc.currentY = S16(view, 0);
      dc.currentX = S16(view, 2);
      return NO_ERROR;
    case kScaleViewportExt:
      PlayScaleViewport(view);
      return NO_ERROR;
    case kCreatePenIndirect:
    case kCreateBrushIndirect:
    case kCreateFontIndirect:
    case kDibCreatePatternBrush:
    case kCreatePatternBrush:
    case kCreatePalette:
    case kCreateRegion:
      PlayObject(view);
      return NO_ERROR;
    default:
      break;
  }
  // The drawing handlers below use canvas without testing it, so they may only be reached past
  // this check.
  if (canvas == nullptr || !CanMap()) return NO_ERROR;
  switch (function) {
    case kLineTo: {
      DPoint from, to;
      TranslateCoords(short(dc.currentX), short(dc.currentY), &from);
      TranslateCoords(S16(view, 2), S16(view, 0), &to);
      BoundsScan();
      SetCanvasProperties(canvas);
      const BrmResult result = canvas->DrawLine(&from, &to);
      // The current point is stored in logical units, so a window change between two lines also
      // moves the start of the next one. It advances even if the drawing failed, which is why the
      // result is saved first.
      dc.currentX = S16(view, 2);
      dc.currentY = S16(view, 0);
      return result;
    }
    case kPolygon:
      return PlayPoints(view, true);
    case kPolyline:
      return PlayPoints(view, false);
    case kPolyPolygon:
      return PlayPolyPolygon(view);
    case kEllipse:
    case kRectangle:
    case kRoundRect:
    case kArc:
    case kPie:
    case kChord:
      return PlayShape(view);
    case kTextOut:
    case kExtTextOut:
      return PlayText(view);
    case kDibStretchBlt:
      BoundsScan();
      return HandleDibStretchBlt(record, parameterBytes, canvas);
    case kStretchDib:
      BoundsScan();
      return HandleStretchDib(record, parameterBytes, canvas);
    default:
      return NO_ERROR;
  }
}

// The words are y denominator, y numerator, x denominator, x numerator; 2 and 3 give a vertical
// scale of 1.5. A zero in the y pair leaves the state untouched, while a zero in the x pair only
// sets the horizontal scale to 1.
void DWMFPlayer::PlayScaleViewport(const DByteView& view) {
  const int yDenominator = S16(view, 0), yNumerator = S16(view, 2);
  const int xDenominator = S16(view, 4), xNumerator = S16(view, 6);
  if (yDenominator == 0 || yNumerator == 0) return;
  dc.scaleOn = true;
  dc.verticalScale = double(yNumerator) / yDenominator;
  dc.horizontalScale = (xDenominator != 0 && xNumerator != 0) ? double(xNumerator) / xDenominator : 1.0;
}

// Each create record must take a slot here, since later select and delete records refer to objects
// by their place in the table.
void DWMFPlayer::PlayObject(const DByteView& view) {
  switch (function) {
    case kCreatePenIndirect:
      // Only the first word of the width is used; the word at offset 4 is skipped, and the colour
      // starts at 6.
      MakePen(view.U16(0), S16(view, 2), view.U32(6));
      return;
    case kCreateBrushIndirect:
      MakeBrush(view.U16(0), view.U32(2), view.U16(6));
      return;
    case kDibCreatePatternBrush:
    case kCreatePatternBrush:
      // The pattern is not drawn: the brush fills nothing.
      MakeBrush(5, 0, 0);
      return;
    case kCreateFontIndirect: {
      wmfFont_t font;
      std::memset(&font, 0, sizeof(font));
      // The sign is dropped after widening to int, so -32768 becomes 32768, which still fits the
      // unsigned field.
      font.height = uint16_t(std::abs(int(S16(view, 0))));
      font.width = S16(view, 2);
      font.escapement = S16(view, 4);
      font.orientation = S16(view, 6);
      font.weight = S16(view, 8);
      font.italic = view.U8(10);
      font.underline = view.U8(11);
      font.strikeOut = view.U8(12);
      font.charSet = view.U8(13);
      font.outPrecision = view.U8(14);
      font.clipPrecision = view.U8(15);
      font.quality = view.U8(16);
      font.pitchAndFamily = view.U8(17);
      // Copying stops after 31 bytes, at a zero byte or at the end of the record, so a name cut
      // short is accepted. The memset above leaves zeros behind the last character.
      for (size_t i = 0; i < 31 && view.Has(18 + i, 1) && view.U8(18 + i) != 0; ++i)
        font.faceName[i] = char(view.U8(18 + i));
      MakeFont(font);
      return;
    }
    default: {
      // Palettes and regions go only into the table; the current pen, brush and font stay as they
      // are.
      wmfObject_t other;
      std::memset(&other, 0, sizeof(other));
      other.kind = kWmfObjectOther;
      unsigned slot = 0;
      AddToObjectList(&other, &slot);
      return;
    }
  }
}

// The fixed offsets rely on PlayRecord having checked the minimum size for the function.
BrmResult DWMFPlayer::PlayShape(const DByteView& view) {
  DRect rect;
  DPoint end, start;
  BoundsScan();
  SetCanvasProperties(canvas);
  switch (function) {
    case kEllipse:
      ReadRect(view.At(0, 8), &rect);
      return RenderEllipse(&rect, canvas);
    case kRectangle:
      ReadRect(view.At(0, 8), &rect);
      return RenderRect(&rect, canvas);
    case kRoundRect:
      // The first four bytes, the corner size, are skipped: a rounded rectangle is drawn with
      // square corners.
      ReadRect(view.At(4, 8), &rect);
      return RenderRect(&rect, canvas);
    default:
      break;
  }
  // Arc, pie and chord share one layout: end point at 0, start point at 4, bounding rectangle at
  // 8.
  ReadPoint(view.At(0, 4), &end);
  ReadPoint(view.At(4, 4), &start);
  ReadRect(view.At(8, 8), &rect);
  if (function == kArc) return RenderArc(&rect, &end, &start, canvas);
  if (function == kPie) return RenderPie(&rect, &end, &start, canvas);
  return RenderChord(&rect, &end, &start, canvas);
}

BrmResult DWMFPlayer::PlayPoints(const DByteView& view, bool closed) {
  const unsigned count = view.U16(0);
  // A count the record cannot back draws nothing, not even the points that are present: 3 points
  // need 2 + 12 = 14 bytes.
  if (count == 0 || !view.Has(2, size_t(count) * 4)) return NO_ERROR;
  DPoint* points = nullptr;
  BrmResult result = GetPointArray(view.At(2, size_t(count) * 4), (unsigned short)count, &points);
  if (result != NO_ERROR) return result;
  BoundsScan();
  SetCanvasProperties(canvas);
  result = closed ? RenderPolygon((unsigned short)count, points, canvas)
                  : canvas->DrawPolyLine((unsigned short)count, points);
  std::free(points);
  return result;
}

// The polygon count is followed by one point count per polygon and then by all points in one run.
// For polygons of 3 and 4 points, the points start at byte 6 and take 28 bytes, so the record
// needs 34.
BrmResult DWMFPlayer::PlayPolyPolygon(const DByteView& view) {
  const unsigned polygons = view.U16(0);
  if (!view.Has(2, size_t(polygons) * 2)) return NO_ERROR;
  // Every count first: the points follow the whole list, and must all lie inside the record.
  size_t at = 2 + size_t(polygons) * 2;
  size_t total = 0;
  for (unsigned i = 0; i < polygons; ++i) total += size_t(view.U16(2 + 2 * i)) * 4;
  if (!view.Has(at, total)) return NO_ERROR;
  BoundsScan();
  for (unsigned i = 0; i < polygons; ++i) {
    const unsigned count = view.U16(2 + 2 * i);
    const size_t bytes = size_t(count) * 4;
    const size_t from = at;
    // The offset moves on before the size test, so a skipped polygon of two points or fewer does
    // not shift the ones behind it.
    at += bytes;
    if (count <= 2) continue;
    DPoint* points = nullptr;
    BrmResult result = GetPointArray(view.At(from, bytes), (unsigned short)count, &points);
    if (result == NO_ERROR) {
      SetCanvasProperties(canvas);
      result = RenderPolygon((unsigned short)count, points, canvas);
    }
    std::free(points);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DWMFPlayer::PlayText(const DByteView& view) {
  const int count = S16(view, function == kTextOut ? 0 : 4);
  if (count <= 0) return NO_ERROR;
  // In TextOut the characters are padded to an even length and the point follows: 5 characters
  // from byte 2 put it at 2 + 5 + 1 = 8. ExtTextOut has the point at 0, the count at 4 and the
  // options at 6; non-zero options mean an 8-byte rectangle precedes the characters, moving them
  // from 8 to 16.
  size_t charsAt = 2, pointAt = 2 + size_t(count) + (count & 1);
  if (function == kExtTextOut) {
    charsAt = view.U16(6) != 0 ? 16 : 8;
    pointAt = 0;
  }
  if (!view.Has(charsAt, size_t(count)) || !view.Has(pointAt, 4)) return NO_ERROR;
  bool wide = false;
  const std::string text = metafiletext::Latin1ToUtf8(view.At(charsAt, size_t(count)), unsigned(count), &wide);
  DPoint at;
  ReadPoint(view.At(pointAt, 4), &at);
  BoundsScan();
  // TextOut is passed as Windows-1252 unless the conversion set wide; ExtTextOut is passed as
  // UTF-8 either way. The byte length and the character count go separately because UTF-8 can take
  // more than one byte per character.
  const VString::EncodeType encoding =
      (function == kTextOut && !wide) ? VString::kEncodingWindows1252 : VString::kEncodingUTF8;
  return DrawText(text.data(), unsigned(text.size()), encoding, unsigned(count), &at);
}
