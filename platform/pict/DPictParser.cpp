/*
 * Reads the basic values of a PICT picture from a stream: big-endian numbers, points, rectangles,
 * strings, opcodes, colour tables and pixel maps. Init must come first; it takes a reference to
 * the stream, finds where the picture starts, and sets the version and frame that later calls use.
 * The larger readers are built from the smaller ones, which end in ReadBytes, and all of them
 * advance the one stream position. Reading on from the right place therefore depends on consuming
 * each structure whole and in order. Running out of data is handled mildly: skipping stops at the
 * end, and GetNextOpcode then reports the end of the picture.
 */
#include "platform/pict/DPictParser.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/IBrmStream.h"
#include "platform/core/VString.h"

namespace {

constexpr unsigned kHeaderSize = 10;  // the picture-size word and the frame

// The fourth byte is not looked at. Version 1 has the shorter mark 11 01, which Init tests for
// itself.
bool VersionTwoMark(const uint8_t* b) { return b[0] == 0x00 && b[1] == 0x11 && (b[2] == 0x01 || b[2] == 0x02); }

}  // namespace

// Gives back the reference taken in Init.
DPictParser::~DPictParser() {
  if (stream != nullptr) stream->ReleaseStream();
}

BrmResult DPictParser::ReadBytes(uint8_t* out, unsigned n) {
  if (stream == nullptr || out == nullptr) return generalErrInvalidParameter;
  // Clearing first means that bytes a short read does not deliver come out as zero instead of
  // stale memory.
  std::memset(out, 0, n);
  unsigned got = 0;
  return stream->Read(n, out, &got);
}

// An unknown size becomes the largest unsigned value, so AtEnd keeps answering false and SkipBytes
// does not shorten its step for such streams. The caller must have checked that stream is set.
BrmResult DPictParser::DataSize(unsigned* size) {
  BrmResult result = stream->GetSize(size);
  if (result == streamErrSizeUnknown) {
    *size = 0xFFFFFFFFu;
    return NO_ERROR;
  }
  return result;
}

BrmResult DPictParser::Init(IBrmStream* source) {
  if (source == nullptr) return generalErrInvalidParameter;
  // The new reference is taken before the old one is released, so that calling Init again with the
  // same stream cannot destroy it in between.
  source->AddRefStream();
  if (stream != nullptr) stream->ReleaseStream();
  stream = source;
  // The version-2 mark behind a preamble, when it is not where a bare picture has it.
  uint8_t mark[4];
  unsigned start = 0;
  // The mark stands right behind the size word and frame: at offset 10 in a bare picture, at 522
  // behind a 512-byte preamble. If neither place has one, start stays 0 and the data is read as
  // version 1.
  BrmResult result = stream->Seek(kHeaderSize, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = ReadBytes(mark, sizeof mark);
  if (result != NO_ERROR) return result;
  if (!VersionTwoMark(mark) && !(mark[0] == 0x11 && mark[1] == 0x01)) {
    result = stream->Seek(kPreambleSize + kHeaderSize, IBrmStream::kFromStart);
    if (result == NO_ERROR) result = ReadBytes(mark, sizeof mark);
    if (result != NO_ERROR) return result;
    if (VersionTwoMark(mark) || (mark[0] == 0x11 && mark[1] == 0x01)) start = kPreambleSize;
  }
  result = stream->Seek(start, IBrmStream::kFromStart);
  unsigned short pictureSize = 0;
  // The size word is read only to get past it; its value is not used.
  if (result == NO_ERROR) result = GetNextWord(&pictureSize);
  if (result == NO_ERROR) result = GetNextRect(&frame);
  if (result == NO_ERROR) result = ReadBytes(mark, sizeof mark);
  if (result != NO_ERROR) return result;
  // For version 2 the four bytes are the version opcode and its operand, so the stream already
  // stands at the next opcode.
  if (VersionTwoMark(mark)) {
    version = 2;
    return NO_ERROR;
  }
  version = 1;
  // The version 1 mark is two bytes but four were read. For a bare picture this moves back from
  // offset 14 to 12, where the first opcode after the mark begins.
  return stream->Seek(start + kHeaderSize + 2, IBrmStream::kFromStart);
}

BrmResult DPictParser::GetNextByte(unsigned char* value) {
  if (value == nullptr) return generalErrInvalidParameter;
  return ReadBytes(value, 1);
}

// The high byte comes first: 01 2C is 300.
BrmResult DPictParser::GetNextWord(unsigned short* value) {
  if (value == nullptr) return generalErrInvalidParameter;
  uint8_t b[2];
  BrmResult result = ReadBytes(b, 2);
  *value = static_cast<unsigned short>((b[0] << 8) | b[1]);
  return result;
}

// Each byte is widened to unsigned before its shift, because a first byte of 0x80 or more shifted
// by 24 as an int would run into the sign bit.
BrmResult DPictParser::GetNextLong(unsigned int* value) {
  if (value == nullptr) return generalErrInvalidParameter;
  uint8_t b[4];
  BrmResult result = ReadBytes(b, 4);
  *value = (static_cast<unsigned>(b[0]) << 24) | (static_cast<unsigned>(b[1]) << 16) |
           (static_cast<unsigned>(b[2]) << 8) | b[3];
  return result;
}

// The vertical coordinate comes first in the stream. Both are signed 16-bit values: 00 0A FF FE
// gives y = 10 and x = -2.
BrmResult DPictParser::GetNextPoint(DPoint* point) {
  if (point == nullptr) return generalErrInvalidParameter;
  unsigned short v = 0, h = 0;
  BrmResult result = GetNextWord(&v);
  if (result == NO_ERROR) result = GetNextWord(&h);
  point->x = static_cast<int16_t>(h);
  point->y = static_cast<int16_t>(v);
  return result;
}

// Stored as top, left, bottom, right and turned into origin and extent: 10, 20, 110, 220 becomes x
// 20, y 10, width 200, height 100. Reversed corners give a negative width or height, which callers
// have to expect.
BrmResult DPictParser::GetNextRect(DRect* rect) {
  if (rect == nullptr) return generalErrInvalidParameter;
  DPoint topLeft{0, 0}, bottomRight{0, 0};
  BrmResult result = GetNextPoint(&topLeft);
  if (result == NO_ERROR) result = GetNextPoint(&bottomRight);
  *rect = DRect{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
  return result;
}

BrmResult DPictParser::GetNexRGBValue(pictRGB_t* color) {
  if (color == nullptr) return generalErrInvalidParameter;
  BrmResult result = GetNextWord(&color->red);
  if (result == NO_ERROR) result = GetNextWord(&color->green);
  if (result == NO_ERROR) result = GetNextWord(&color->blue);
  return result;
}

// Compares positions without reading, so the stream does not move.
BrmResult DPictParser::AtEnd(bool* end) {
  if (end == nullptr || stream == nullptr) return generalErrInvalidParameter;
  unsigned position = 0, size = 0;
  BrmResult result = stream->Tell(&position);
  if (result == NO_ERROR) result = DataSize(&size);
  *end = false;
  if (result == streamErrSizeUnknown) return NO_ERROR;
  if (result != NO_ERROR) return result;
  *end = position >= size;
  return NO_ERROR;
}

BrmResult DPictParser::GetNextOpcode(unsigned short* opcode) {
  if (opcode == nullptr || stream == nullptr) return generalErrInvalidParameter;
  bool end = false;
  BrmResult result = AtEnd(&end);
  if (result != NO_ERROR) return result;
  // 0x00FF is the end-of-picture opcode. Supplying it when the data runs out lets a picture that
  // lacks its own finish like a complete one.
  if (end) {
    *opcode = 0x00FF;
    return NO_ERROR;
  }
  // Version 1 opcodes are single bytes with no alignment; version 2 opcodes are words at even
  // offsets.
  if (version != 2) {
    unsigned char byte = 0;
    result = GetNextByte(&byte);
    *opcode = byte;
    return result;
  }
  unsigned position = 0;
  result = stream->Tell(&position);
  if (result != NO_ERROR) return result;
  // Even offsets count from the picture's start; a preamble is 512 bytes long.
  if (position % 2 != 0) {
    // At position 37 one padding byte is skipped and the opcode is read at 38. The padding may
    // have been the last byte, so the end is tested again.
    result = SkipBytes(1);
    if (result == NO_ERROR) result = AtEnd(&end);
    if (result != NO_ERROR) return result;
    if (end) {
      *opcode = 0x00FF;
      return NO_ERROR;
    }
  }
  return GetNextWord(opcode);
}

// A count byte comes before the characters. The reported length includes the terminating zero, so
// five characters give 6. The buffer holds the longest case, 255 characters and the terminator.
BrmResult DPictParser::GetNextString(VString& text, unsigned short* length) {
  if (length == nullptr) return generalErrInvalidParameter;
  unsigned char count = 0;
  BrmResult result = GetNextByte(&count);
  if (result != NO_ERROR) return result;
  char bytes[256 + 1];
  result = ReadBytes(reinterpret_cast<uint8_t*>(bytes), count);
  if (result != NO_ERROR) return result;
  bytes[count] = 0;
  *length = static_cast<unsigned short>(count + 1);
  return text.SetString(bytes, count + 1u, VString::kEncodingWindows1252);
}

BrmResult DPictParser::GetNextColorTable(pictColorTable_t* table) {
  if (table == nullptr) return generalErrInvalidParameter;
  // The old entries are freed first, so the caller must pass a table that was initialised, with
  // entries either null or from an earlier call. The new array belongs to the caller.
  std::free(table->entries);
  *table = pictColorTable_t{0, 0, 0, nullptr};
  BrmResult result = GetNextLong(&table->seed);
  if (result == NO_ERROR) result = GetNextWord(&table->flags);
  if (result == NO_ERROR) result = GetNextWord(&table->size);
  if (result != NO_ERROR) return result;
  // The stored size is the last index, so 255 means 256 entries. Adding in unsigned keeps 65535
  // from wrapping to 0.
  const unsigned count = table->size + 1u;
  table->entries = static_cast<pictColorEntry_t*>(std::calloc(count, sizeof(pictColorEntry_t)));
  if (table->entries == nullptr) return graphicsErrMemoryError;
  for (unsigned i = 0; i < count && result == NO_ERROR; ++i) {
    result = GetNextWord(&table->entries[i].value);
    if (result == NO_ERROR) result = GetNexRGBValue(&table->entries[i].rgb);
  }
  return result;
}

// The flag bit in rowBytes decides the length of the structure. Without it the record is a bitmap
// that ends after its bounds, and the remaining fields stay zero.
BrmResult DPictParser::GetNextPixMap(pictPixMap_t* map, bool baseAddress) {
  if (map == nullptr) return generalErrInvalidParameter;
  std::memset(map, 0, sizeof *map);
  BrmResult result = baseAddress ? SkipBytes(4) : NO_ERROR;
  if (result == NO_ERROR) result = GetNextWord(&map->rowBytes);
  if (result == NO_ERROR) result = GetNextRect(&map->bounds);
  if (result != NO_ERROR || (map->rowBytes & kPictPixMapFlag) == 0) return result;
  result = GetNextWord(&map->pmVersion);
  if (result == NO_ERROR) result = GetNextWord(&map->packType);
  if (result == NO_ERROR) result = GetNextLong(&map->packSize);
  if (result == NO_ERROR) result = GetNextLong(&map->hRes);
  if (result == NO_ERROR) result = GetNextLong(&map->vRes);
  if (result == NO_ERROR) result = GetNextWord(&map->pixelType);
  if (result == NO_ERROR) result = GetNextWord(&map->pixelSize);
  if (result == NO_ERROR) result = GetNextWord(&map->cmpCount);
  if (result == NO_ERROR) result = GetNextWord(&map->cmpSize);
  if (result == NO_ERROR) result = GetNextLong(&map->planeBytes);
  // The last eight bytes are not kept, but must be passed over for the next structure to be read
  // from its start.
  if (result == NO_ERROR) result = SkipBytes(8);
  return result;
}

// Stops at the end of the data without an error: at position 100 of 120, a request for 50 moves
// 20. Callers that need to know must ask AtEnd. Comparing n with the remainder avoids the overflow
// that position + n could have.
BrmResult DPictParser::SkipBytes(unsigned int n) {
  if (stream == nullptr) return generalErrInvalidParameter;
  unsigned position = 0, size = 0;
  BrmResult result = stream->Tell(&position);
  if (result == NO_ERROR) result = DataSize(&size);
  if (result != NO_ERROR) return result;
  if (position >= size) return NO_ERROR;
  if (n > size - position) n = size - position;
  return stream->Seek(n, IBrmStream::kFromCurrent);
}

BrmResult DPictParser::GetCurrentPosition(unsigned int* position) {
  if (position == nullptr || stream == nullptr) return generalErrInvalidParameter;
  return stream->Tell(position);
}

BrmResult DPictParser::GetCurrentStreamOffset(unsigned int* offset) { return GetCurrentPosition(offset); }

// Counts from the start of the stream, preamble included, so it takes the values
// GetCurrentPosition gives.
BrmResult DPictParser::SetCurrentPosition(unsigned int position) {
  if (stream == nullptr) return generalErrInvalidParameter;
  return stream->Seek(position, IBrmStream::kFromStart);
}

// No reference is added for the caller, so the pointer should not be released and is only assured
// while the parser holds the stream.
BrmResult DPictParser::GetDataStream(IBrmStream** out) {
  if (out == nullptr || stream == nullptr) return generalErrInvalidParameter;
  *out = stream;
  return NO_ERROR;
}

BrmResult DPictParser::GetBoundingRect(DRect* rect) {
  if (rect == nullptr || stream == nullptr) return generalErrInvalidParameter;
  *rect = frame;
  return NO_ERROR;
}
