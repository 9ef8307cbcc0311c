// The player's readers: coordinates mapped from the frame into the destination, deltas, shapes,
// patterns reduced to brush and pen styles, colours and the version-2 header.
#include <cmath>
#include <cstdlib>

#include "platform/pict/DPictPlayer.h"

namespace pict_reading {

// Destination coordinates stay well inside the int range, whatever the picture claims: sums of two
// of them, and an arc's centre plus its radius, still fit.
constexpr double kCoordinateLimit = 536870912.0;

int ToInt(double value) { return DPictPlayer::ToCoordinate(value); }

// A length that is not zero never shrinks to nothing.
double AtLeastOne(double value) {
  // Only lengths strictly between -1 and 1 change: 0.25 becomes 1 and -0.25 becomes -1, which
  // ToInt would otherwise cut to 0. Zero itself stays zero.
  if (value > 0 && value < 1) return 1.0;
  if (value < 0 && value > -1) return -1.0;
  return value;
}

struct KnownPattern {
  uint8_t bytes[8];
  uint16_t hatch;
};

// The patterns that become hatched brushes; all bits set is the solid brush.
constexpr KnownPattern kHatches[] = {
    {{0xFF, 0, 0, 0, 0, 0, 0, 0}, 0},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 1},
    {{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, 2},
    {{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, 3},
    {{0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 4},
    {{0x01, 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82}, 5},
};

// Reads eight bytes from both pointers, the full length of a pattern.
bool SameBytes(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 8; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

struct ColorConstant {
  uint32_t value;
  DRGBValue color;
};

// ReadColor compares the stored long with these values exactly; one that is not listed gets its
// default grey.
constexpr ColorConstant kColors[] = {
    {30, {0, 255, 255, 255}},  {33, {0, 0, 0, 0}},     {69, {0, 255, 255, 0}},  {137, {0, 255, 0, 255}},
    {205, {0, 255, 0, 0}},     {273, {0, 0, 255, 255}}, {341, {0, 0, 255, 0}},   {409, {0, 0, 0, 255}},
};

}  // namespace pict_reading

using namespace pict_reading;

// NaN is the one value unequal to itself and becomes 0. The limits are tested before the cast,
// because converting a double outside the int range is undefined. The cast cuts toward zero, so
// 2.9 gives 2 and -2.9 gives -2.
int DPictPlayer::ToCoordinate(double value) {
  if (!(value == value)) return 0;
  if (value > kCoordinateLimit) return static_cast<int>(kCoordinateLimit);
  if (value < -kCoordinateLimit) return -static_cast<int>(kCoordinateLimit);
  return static_cast<int>(value);
}

// Maps a picture point by its share of the frame. With frame x 10 and width 100, destination x 0
// and width 50 and no origin shift, h = 60 gives 50 * (50 / 100) = 25.
BrmResult DPictPlayer::ConvertPoint(short h, short v, DPoint* point) {
  if (point == nullptr) return generalErrInvalidParameter;
  // An empty frame has no scale to divide by, so its points all fall on the destination's corner.
  if (frame.width == 0 || frame.height == 0) {
    *point = DPoint{destination.x, destination.y};
    return NO_ERROR;
  }
  const double x = destination.x + destination.width * ((static_cast<double>(h) + originX - frame.x) / frame.width);
  const double y =
      destination.y + destination.height * ((static_cast<double>(v) + originY - frame.y) / frame.height);
  *point = DPoint{ToInt(x), ToInt(y)};
  return NO_ERROR;
}

// Scales a distance, so neither the origin nor the frame's corner enters. A distance of 1 from a
// frame 300 wide into a destination 100 wide would be 0.33 and is raised to 1.
double DPictPlayer::ConvertWidth(double d) {
  if (frame.width == 0) return 0;
  return AtLeastOne(d * destination.width / frame.width);
}

double DPictPlayer::ConvertHeight(double d) {
  if (frame.height == 0) return 0;
  return AtLeastOne(d * destination.height / frame.height);
}

// The point is left as it was when the read fails; the raw coordinates go through ConvertPoint,
// origin shift included.
BrmResult DPictPlayer::ReadPoint(DPoint* point) {
  DPoint raw{0, 0};
  BrmResult result = parser->GetNextPoint(&raw);
  if (result != NO_ERROR) return result;
  return ConvertPoint(static_cast<short>(raw.x), static_cast<short>(raw.y), point);
}

// Width and height are differences of the two mapped corners, not scaled lengths, so rectangles
// that share an edge in the picture still share it after rounding. Corners stored in reverse order
// give a negative size. rect is written only when both corners were read.
BrmResult DPictPlayer::ReadRect(DRect* rect) {
  DPoint topLeft{0, 0}, bottomRight{0, 0};
  BrmResult result = ReadPoint(&topLeft);
  if (result == NO_ERROR) result = ReadPoint(&bottomRight);
  if (result != NO_ERROR) return result;
  *rect = DRect{topLeft.x, topLeft.y, ToInt(static_cast<double>(bottomRight.x) - topLeft.x),
                ToInt(static_cast<double>(bottomRight.y) - topLeft.y)};
  return NO_ERROR;
}

// The angle words are signed: 0xFFA6 is -90. Both angles are assigned even after a failed read, so
// the arc counts only when the result is NO_ERROR.
BrmResult DPictPlayer::ReadArc(pictArc_t* arc) {
  unsigned short start = 0, angle = 0;
  BrmResult result = ReadRect(&arc->rect);
  if (result == NO_ERROR) result = parser->GetNextWord(&start);
  if (result == NO_ERROR) result = parser->GetNextWord(&angle);
  arc->startAngle = static_cast<int16_t>(start);
  arc->arcAngle = static_cast<int16_t>(angle);
  return result;
}

// Frees the former points first, so the record must hold null or an allocated array on entry,
// never uninitialised memory.
BrmResult DPictPlayer::ReadPolygon(pictPolygon_t* polygon) {
  std::free(polygon->points);
  *polygon = pictPolygon_t{nullptr, 0};
  unsigned short size = 0;
  BrmResult result = parser->GetNextWord(&size);
  if (result == NO_ERROR) result = parser->SkipBytes(8);
  if (result != NO_ERROR) return result;
  // The size word counts itself (2 bytes) and the skipped bounds (8), then 4 bytes a point: 22
  // gives 3 points, and 24 gives 3 with 2 bytes left over. Below 14 there is no point to store.
  const int count = (static_cast<int>(size) - 10) / 4;
  if (count <= 0) return NO_ERROR;
  polygon->points = static_cast<DPoint*>(std::calloc(static_cast<size_t>(count), sizeof(DPoint)));
  if (polygon->points == nullptr) return graphicsErrMemoryError;
  // The count is set before the points are read. If a read fails midway, the remaining points are
  // the zeros from calloc, and the array still belongs to the polygon.
  polygon->count = static_cast<uint16_t>(count);
  for (int i = 0; i < count && result == NO_ERROR; ++i) result = ReadPoint(&polygon->points[i]);
  // The polygon's size word counts whatever follows its points.
  if (result == NO_ERROR) result = parser->SkipBytes(static_cast<unsigned>(size - 10 - count * 4));
  return result;
}

// The byte is signed, and the sum is cut to a whole coordinate at once. At half scale, x = 10 and
// byte 0xFD (-3) give 10 - 1.5 = 8.5, stored as 8.
BrmResult DPictPlayer::ReadDeltaH(DPoint* point) {
  unsigned char byte = 0;
  BrmResult result = parser->GetNextByte(&byte);
  point->x = ToInt(point->x + ConvertWidth(static_cast<int8_t>(byte)));
  return result;
}

BrmResult DPictPlayer::ReadDeltaV(DPoint* point) {
  unsigned char byte = 0;
  BrmResult result = parser->GetNextByte(&byte);
  point->y = ToInt(point->y + ConvertHeight(static_cast<int8_t>(byte)));
  return result;
}

// The horizontal byte comes first in the stream; the vertical one is not read if it fails.
BrmResult DPictPlayer::ReadDeltaHV(DPoint* point) {
  BrmResult result = ReadDeltaH(point);
  return result == NO_ERROR ? ReadDeltaV(point) : result;
}

// Takes the byte as 0 to 255, so 0xFD moves 253 units to the right where ReadDeltaH would move 3
// to the left.
BrmResult DPictPlayer::ReadUnsignedDeltaH(DPoint* point) {
  unsigned char byte = 0;
  BrmResult result = parser->GetNextByte(&byte);
  point->x = ToInt(point->x + ConvertWidth(byte));
  return result;
}

BrmResult DPictPlayer::ReadUnsignedDeltaV(DPoint* point) {
  unsigned char byte = 0;
  BrmResult result = parser->GetNextByte(&byte);
  point->y = ToInt(point->y + ConvertHeight(byte));
  return result;
}

BrmResult DPictPlayer::ReadUnsignedDeltaHV(DPoint* point) {
  BrmResult result = ReadUnsignedDeltaH(point);
  return result == NO_ERROR ? ReadUnsignedDeltaV(point) : result;
}

// Points read later pick up the shift through originX and originY. Positions already kept are in
// destination coordinates and have to be moved here, or opcodes that reuse them would draw at the
// old place. With dh = 10, a frame 100 wide and a destination 200 wide, originX drops by 10 and a
// kept x of 50 becomes 30.
BrmResult DPictPlayer::HandleOriginShift() {
  unsigned short h = 0, v = 0;
  BrmResult result = parser->GetNextWord(&h);
  if (result == NO_ERROR) result = parser->GetNextWord(&v);
  // Both words are read before anything changes, so a failed read leaves the origin and the kept
  // shapes in step.
  if (result != NO_ERROR) return result;
  const int dh = static_cast<int16_t>(h), dv = static_cast<int16_t>(v);
  originX -= dh;
  originY -= dv;
  const int a = frame.width == 0 ? 0 : ToInt(destination.width * (static_cast<double>(dh) / frame.width));
  const int b = frame.height == 0 ? 0 : ToInt(destination.height * (static_cast<double>(dv) / frame.height));
  auto move = [a, b](int* x, int* y) {
    *x = ToInt(static_cast<double>(*x) - a);
    *y = ToInt(static_cast<double>(*y) - b);
  };
  move(&textLocation.x, &textLocation.y);
  move(&penLocation.x, &penLocation.y);
  move(&lastRect.x, &lastRect.y);
  move(&lastRoundRect.x, &lastRoundRect.y);
  move(&lastOval.x, &lastOval.y);
  move(&lastArc.rect.x, &lastArc.rect.y);
  for (unsigned i = 0; i < lastPolygon.count; ++i) move(&lastPolygon.points[i].x, &lastPolygon.points[i].y);
  return NO_ERROR;
}

// Leaves the brush alone when no pattern matches; known tells the caller to choose a style itself.
// bits and bytes are complete only when the result is NO_ERROR.
BrmResult DPictPlayer::ReadPattern(uint8_t bytes[8], unsigned* bits, DBrush* brush, bool* known) {
  *bits = 0;
  *known = false;
  for (int i = 0; i < 8; ++i) {
    unsigned char byte = 0;
    BrmResult result = parser->GetNextByte(&byte);
    if (result != NO_ERROR) return result;
    bytes[i] = byte;
    // Adds the set bits of the byte: 0x05 adds 2.
    for (unsigned b = byte; b != 0; b >>= 1) *bits += b & 1u;
  }
  // Only the style changes here; the hatch keeps its former value, while a table match below
  // replaces the whole brush.
  if (*bits == 64) {
    brush->style = 1;
    *known = true;
    return NO_ERROR;
  }
  for (const KnownPattern& pattern : kHatches) {
    if (!SameBytes(bytes, pattern.bytes)) continue;
    *brush = DBrush{2, pattern.hatch};
    *known = true;
  }
  return NO_ERROR;
}

BrmResult DPictPlayer::ReadPenPattern() {
  uint8_t bytes[8];
  unsigned bits = 0;
  bool known = false;
  BrmResult result = ReadPattern(bytes, &bits, &penBrush, &known);
  if (result != NO_ERROR) return result;
  // A pattern outside the table becomes style 0 when 57 to 63 bits are set and style 1 otherwise.
  if (!known) penBrush.style = bits >= 57 && bits <= 63 ? 0 : 1;
  // The pen style follows the number of set bits even when the brush matched: the pattern with one
  // 0xFF row has 8 bits, so it gives hatch 0 and pen style 3. The steps end at 0, 16, 32 and 48
  // bits.
  penStyle = bits == 0 ? 0 : bits <= 16 ? 3 : bits <= 32 ? 4 : bits <= 48 ? 2 : 1;
  return NO_ERROR;
}

BrmResult DPictPlayer::ReadFillPattern() {
  uint8_t bytes[8];
  unsigned bits = 0;
  bool known = false;
  BrmResult result = ReadPattern(bytes, &bits, &fillBrush, &known);
  // Unlike the pen, the fill ignores the bit count when nothing matches.
  if (result == NO_ERROR && !known) fillBrush.style = 1;
  return result;
}

// Keeps the high byte of each 16-bit component, so 0x80FF becomes 0x80.
BrmResult DPictPlayer::ReadRGBColor(DRGBValue* color) {
  pictRGB_t rgb{0, 0, 0};
  BrmResult result = parser->GetNexRGBValue(&rgb);
  *color = DRGBValue{0, static_cast<uint8_t>(rgb.red >> 8), static_cast<uint8_t>(rgb.green >> 8),
                     static_cast<uint8_t>(rgb.blue >> 8)};
  return result;
}

// The colour is overwritten even when the read fails, so look at the result before using it.
BrmResult DPictPlayer::ReadColor(DRGBValue* color) {
  unsigned int value = 0;
  BrmResult result = parser->GetNextLong(&value);
  *color = DRGBValue{0, 192, 192, 192};
  for (const ColorConstant& known : kColors)
    if (known.value == value) *color = known.color;
  return result;
}

// Both forms take 24 bytes: 2 + 22, or 2 + 10 + 8 + 4 for version -2. The opcodes after the header
// are found only if this sum holds.
BrmResult DPictPlayer::ReadV2Header() {
  unsigned short version = 0;
  BrmResult result = parser->GetNextWord(&version);
  if (result != NO_ERROR) return result;
  headerVersion = static_cast<int16_t>(version);
  if (headerVersion != -2) return parser->SkipBytes(22);
  DRect source{0, 0, 0, 0};
  result = parser->SkipBytes(10);
  if (result == NO_ERROR) result = parser->GetNextRect(&source);
  if (result == NO_ERROR) result = parser->SkipBytes(4);
  // The new frame is taken only after the whole header was read; from then on it sets the scale of
  // every conversion. GetNextRect delivers it in picture units, not mapped.
  if (result == NO_ERROR) frame = source;
  return result;
}
