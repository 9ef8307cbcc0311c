/*
 * Decodes the rows of one image in a PICT picture into arrays of colour values, or moves the
 * stream past them. Init or SkipPattern fills map and table through the parser, and the other
 * methods work from that state. Form turns packing type, row bytes and pixel size into a storage
 * form, which both the skipping and the decoding paths consult. GetNextRow reads one stored row
 * into a byte buffer, then hands it to the decoder for its pixel size. rowsRead records how far
 * the rows have been consumed, so that Uninit can leave the stream behind the last one.
 */
#include "platform/pict/DPictGraphicData.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/IBrmStream.h"

namespace pict_pixels {

constexpr unsigned kCountWordAbove = 250;

bool KnownPixelSize(unsigned size) {
  return size == 1 || size == 2 || size == 4 || size == 8 || size == 16 || size == 32;
}

// A direct 16-bit pixel: five bits each of red, green and blue, each put in the top of its byte.
DRGBValue From16(unsigned w) {
  // Bit 15 is ignored and the low three bits of each component stay zero, so 0x7FFF gives 248,
  // 248, 248 rather than 255.
  return DRGBValue{0, static_cast<uint8_t>(((w >> 10) & 0x1F) << 3), static_cast<uint8_t>(((w >> 5) & 0x1F) << 3),
                   static_cast<uint8_t>((w & 0x1F) << 3)};
}

}  // namespace pict_pixels

using namespace pict_pixels;

DPictGraphicData::DPictGraphicData() { std::memset(&map, 0, sizeof map); }

// The entries come from calloc in the parser's GetNextColorTable, hence free. The parser is only
// borrowed: no reference to it is taken, so it must outlive the row reading.
DPictGraphicData::~DPictGraphicData() { std::free(table.entries); }

// The four flags say which optional parts this opcode's header holds. Each read starts where the
// one before stopped, so the order must follow the stream.
BrmResult DPictGraphicData::Init(bool baseAddress, bool colorTable, bool mode, bool maskRegion,
                                 DPictParser* source) {
  if (source == nullptr) return generalErrInvalidParameter;
  parser = source;
  rowsRead = 0;
  BrmResult result = parser->GetNextPixMap(&map, baseAddress);
  // A bitmap carries no colour table: its pixels are one bit, black on white.
  if (result == NO_ERROR && IsBitmap()) map.pixelSize = 1;
  if (result == NO_ERROR && colorTable && !IsBitmap()) result = parser->GetNextColorTable(&table);
  if (result == NO_ERROR) result = parser->GetNextRect(&sourceRect);
  if (result == NO_ERROR) result = parser->GetNextRect(&destRect);
  unsigned short word = 0;
  if (result == NO_ERROR && mode) result = parser->GetNextWord(&word);
  // The region's leading word counts itself: a value of 10 leaves 8 bytes to skip. A value below 2
  // is refused because the subtraction would wrap to a huge unsigned number.
  if (result == NO_ERROR && maskRegion) {
    result = parser->GetNextWord(&word);
    if (result == NO_ERROR && word < 2) result = graphicsErrUnknownError;
    if (result == NO_ERROR) result = parser->SkipBytes(word - 2u);
  }
  // Tested ahead of the read result, so packing type 2 is reported even if a later header field
  // failed to read.
  if (map.packType == 2) return graphicsErrUnsupportedDepth;
  if (result != NO_ERROR) return result;
  if (!KnownPixelSize(map.pixelSize)) return graphicsErrUnknownError;
  // A row of 100 one-bit pixels needs 100 bits, so 14 row bytes (112 bits) pass and 12 (96 bits)
  // do not. The decoders index by width alone and rely on this test to stay inside the row buffer.
  const uint64_t bits = static_cast<uint64_t>(map.bounds.width > 0 ? map.bounds.width : 0) * map.pixelSize;
  if (map.bounds.width <= 0 || map.bounds.height <= 0 || RowBytes() * 8ull < bits)
    return graphicsErrUnsupportedDepth;
  return NO_ERROR;
}

// A pattern has no base address and no rectangles, so its rows follow the colour table directly.
// The previous map and table are replaced.
BrmResult DPictGraphicData::SkipPattern(DPictParser* source) {
  if (source == nullptr) return generalErrInvalidParameter;
  parser = source;
  rowsRead = 0;
  BrmResult result = parser->GetNextPixMap(&map, false);
  if (result == NO_ERROR && !IsBitmap()) result = parser->GetNextColorTable(&table);
  return result == NO_ERROR ? SkipGraphicData() : result;
}

// The order of the tests matters. Type 2 is recognised at any row length, and after that rows
// under 8 bytes count as unpacked whatever their type, so 6 row bytes with type 0 carry no byte
// count.
DPictGraphicData::RowForm DPictGraphicData::Form() const {
  if (map.packType == 2) return kThreeQuarters;
  if (RowBytes() < 8 || map.packType == 1) return kUnpacked;
  if (map.packType == 0 || map.packType == 4) return kBytePacked;
  if (map.packType == 3) return map.pixelSize == 16 ? kWordPacked : kBytePacked;
  return kNoForm;
}

// Stricter than Form, which also serves skipping: a 32-bit row of packing type 3 can be stepped
// over by its byte count but is refused here. Indexed pixels other than a bitmap's also need a
// colour table.
BrmResult DPictGraphicData::CanDecode() const {
  if (!KnownPixelSize(map.pixelSize)) return graphicsErrUnknownError;
  const RowForm form = Form();
  if (map.pixelSize <= 8) {
    if (map.packType >= 2) return graphicsErrUnsupportedDepth;
    if (!IsBitmap() && table.entries == nullptr) return graphicsErrUnsupportedDepth;
    return NO_ERROR;
  }
  if (map.pixelSize == 16) return form == kUnpacked || form == kWordPacked ? NO_ERROR : graphicsErrUnsupportedDepth;
  return form == kUnpacked || (form == kBytePacked && map.packType != 3) ? NO_ERROR : graphicsErrUnsupportedDepth;
}

// SkipRow and UnpackRow both take the count from here, so skipping and decoding agree on its
// width. A row of 250 bytes has a one-byte count, a row of 251 a two-byte one.
BrmResult DPictGraphicData::ReadCount(unsigned* count) {
  if (RowBytes() > kCountWordAbove) {
    unsigned short word = 0;
    BrmResult result = parser->GetNextWord(&word);
    *count = word;
    return result;
  }
  unsigned char byte = 0;
  BrmResult result = parser->GetNextByte(&byte);
  *count = byte;
  return result;
}

BrmResult DPictGraphicData::SkipRow() {
  unsigned count = 0;
  BrmResult result = NO_ERROR;
  switch (Form()) {
    case kUnpacked: return parser->SkipBytes(RowBytes());
    // Three of every four row bytes are stored, so 400 row bytes occupy 300 in the stream.
    case kThreeQuarters: return parser->SkipBytes(RowBytes() * 3 / 4);
    case kBytePacked:
    case kWordPacked:
      result = ReadCount(&count);
      return result == NO_ERROR ? parser->SkipBytes(count) : result;
    default: return graphicsErrUnknownError;
  }
}

BrmResult DPictGraphicData::SkipRows(unsigned n) {
  if (parser == nullptr) return generalErrInvalidParameter;
  BrmResult result = NO_ERROR;
  for (unsigned i = 0; i < n; ++i) {
    bool end = false;
    // Rows beyond the end of the data have nothing to read past.
    if (parser->AtEnd(&end) == NO_ERROR && end) break;
    result = SkipRow();
  }
  // Advances by the full n even if the data ended early, so Uninit does not ask for the same rows
  // again.
  rowsRead += n;
  return result;
}

BrmResult DPictGraphicData::SkipGraphicData() {
  if (parser == nullptr) return generalErrInvalidParameter;
  const unsigned height = map.bounds.height > 0 ? static_cast<unsigned>(map.bounds.height) : 0;
  BrmResult result = NO_ERROR;
  // These rows have no counts and are skipped in one step, which takes the stream to stand at the
  // first row. The product needs 64 bits: 32767 row bytes times 65535 rows times 3 exceeds 32 bits
  // before the division.
  if (Form() == kThreeQuarters) {
    result = parser->SkipBytes(static_cast<unsigned>(static_cast<uint64_t>(RowBytes()) * height * 3 / 4));
  } else {
    for (unsigned i = rowsRead; i < height && result == NO_ERROR; ++i) {
      bool end = false;
      result = parser->AtEnd(&end);
      // Data that ends before the last row stops the loop without an error.
      if (result != NO_ERROR || end) break;
      result = SkipRow();
    }
  }
  rowsRead = height;
  return result;
}

// Without this the next opcode would be read from the middle of the pixel data. Before any Init
// the map is zeroed, the height is 0 and nothing is read.
BrmResult DPictGraphicData::Uninit() {
  const unsigned height = map.bounds.height > 0 ? static_cast<unsigned>(map.bounds.height) : 0;
  return rowsRead < height ? SkipRows(height - rowsRead) : NO_ERROR;
}

BrmResult DPictGraphicData::GetSize(unsigned* height, unsigned* width, unsigned* depth) {
  if (height != nullptr) *height = map.bounds.height > 0 ? static_cast<unsigned>(map.bounds.height) : 0;
  if (width != nullptr) *width = map.bounds.width > 0 ? static_cast<unsigned>(map.bounds.width) : 0;
  if (depth != nullptr) *depth = map.pixelSize;
  return NO_ERROR;
}

BrmResult DPictGraphicData::GetDestRect(DRect* rect) {
  if (rect == nullptr) return generalErrInvalidParameter;
  *rect = destRect;
  return NO_ERROR;
}

DRGBValue DPictGraphicData::GetColorFromTable(unsigned char index) const {
  // table.size is the highest index, not the number of entries, so an index equal to it is valid.
  // An index beyond it gives black.
  if (table.entries == nullptr || index > table.size) return DRGBValue{0, 0, 0, 0};
  const pictRGB_t& c = table.entries[index].rgb;
  // Components are 16 bits wide and the high byte is kept: 0x80FF becomes 128.
  return DRGBValue{0, static_cast<uint8_t>(c.red >> 8), static_cast<uint8_t>(c.green >> 8),
                   static_cast<uint8_t>(c.blue >> 8)};
}

BrmResult DPictGraphicData::ReadRowBytes(uint8_t* buffer) {
  unsigned char byte = 0;
  BrmResult result = NO_ERROR;
  for (unsigned i = 0; i < RowBytes() && result == NO_ERROR; ++i) {
    result = parser->GetNextByte(&byte);
    buffer[i] = byte;
  }
  return result;
}

// With unit 1 and a count of 5, the bytes 01 AA BB FE CC unpack to AA BB CC CC CC: flag 1
// announces two literal units, and flag 0xFE repeats the next unit 257 - 254 = 3 times.
BrmResult DPictGraphicData::UnpackRow(unsigned unit, uint8_t* buffer) {
  unsigned count = 0;
  BrmResult result = ReadCount(&count);
  const unsigned size = RowBytes();
  unsigned filled = 0;
  uint8_t value[2] = {0, 0};
  // The loop is driven by stored bytes consumed, not by the buffer being full, so that surplus
  // data is still read and the next row starts at the right place.
  for (unsigned consumed = 0; consumed < count && result == NO_ERROR;) {
    unsigned char flag = 0;
    result = parser->GetNextByte(&flag);
    ++consumed;
    if (flag < 0x80) {
      // A literal run stops at the count rather than run past it.
      for (unsigned k = 0; k <= flag && consumed + unit <= count && result == NO_ERROR; ++k) {
        for (unsigned b = 0; b < unit && result == NO_ERROR; ++b) result = parser->GetNextByte(&value[b]);
        consumed += unit;
        for (unsigned b = 0; b < unit; ++b, ++filled)
          if (filled < size) buffer[filled] = value[b];
      }
      continue;
    }
    for (unsigned b = 0; b < unit && result == NO_ERROR; ++b) result = parser->GetNextByte(&value[b]);
    consumed += unit;
    for (unsigned k = 0; k < 257u - flag && filled < size; ++k)
      for (unsigned b = 0; b < unit; ++b, ++filled)
        if (filled < size) buffer[filled] = value[b];
  }
  return result;
}

// The leftmost pixel stands in the high-order bits. A bitmap's set bits are black, its clear bits
// white.
void DPictGraphicData::SetByte(unsigned char byte, DRGBValue* row, unsigned* column) const {
  const unsigned width = static_cast<unsigned>(map.bounds.width);
  const unsigned depth = map.pixelSize;
  const unsigned mask = (1u << depth) - 1u;
  // At 4 bits the byte 0xA3 gives index 10, then 3. The width test drops the padding pixels in the
  // last bytes of a row.
  for (int shift = 8 - static_cast<int>(depth); shift >= 0 && *column < width; shift -= static_cast<int>(depth)) {
    const unsigned index = (byte >> shift) & mask;
    if (IsBitmap())
      row[*column] = index != 0 ? DRGBValue{0, 0, 0, 0} : DRGBValue{0, 255, 255, 255};
    else
      row[*column] = GetColorFromTable(static_cast<unsigned char>(index));
    ++*column;
  }
}

void DPictGraphicData::DecodeIndexedRow(const uint8_t* bytes, DRGBValue* row) const {
  unsigned column = 0;
  // column carries over from byte to byte. Once it reaches the width, the remaining padding bytes
  // add nothing.
  for (unsigned i = 0; i < RowBytes(); ++i) SetByte(bytes[i], row, &column);
}

void DPictGraphicData::Decode16BitRow(const uint8_t* bytes, DRGBValue* row) const {
  const unsigned width = static_cast<unsigned>(map.bounds.width);
  for (unsigned x = 0; x < width; ++x) row[x] = From16((bytes[2 * x] << 8) | bytes[2 * x + 1]);
}

// Packed rows hold component planes (an alpha plane first when there are four components); unpacked
// rows hold one 4-byte pixel, its first byte unused, after the other.
void DPictGraphicData::Decode32BitRow(const uint8_t* bytes, DRGBValue* row) const {
  const unsigned width = static_cast<unsigned>(map.bounds.width);
  if (Form() == kUnpacked) {
    for (unsigned x = 0; x < width; ++x)
      row[x] = DRGBValue{0, bytes[4 * x + 1], bytes[4 * x + 2], bytes[4 * x + 3]};
    return;
  }
  // With a width of 100 and four components, red starts at byte 100, green at 200 and blue at 300.
  // The alpha plane is passed over.
  const unsigned first = map.cmpCount == 4 ? width : 0;
  for (unsigned x = 0; x < width; ++x)
    row[x] = DRGBValue{0, bytes[first + x], bytes[first + width + x], bytes[first + 2 * width + x]};
}

// The row is allocated here and passes to the caller, who must free it. That includes the case
// where reading fails after the allocation: the row is then handed over along with the error.
BrmResult DPictGraphicData::GetNextRow(DRGBValue** row, DRGBValue*) {
  if (row == nullptr) return generalErrInvalidParameter;
  *row = nullptr;
  if (parser == nullptr) return generalErrInvalidParameter;
  BrmResult result = CanDecode();
  if (result != NO_ERROR) return result;
  bool end = false;
  result = parser->AtEnd(&end);
  if (result != NO_ERROR) return result;
  if (end) return streamErrBeyondData;
  const unsigned width = static_cast<unsigned>(map.bounds.width);
  *row = static_cast<DRGBValue*>(std::calloc(width, sizeof(DRGBValue)));
  // The extra byte keeps the request above zero, since calloc may answer a zero size with null,
  // which would look like lack of memory. Zero filling gives bytes that were never read a defined
  // value.
  auto* bytes = static_cast<uint8_t*>(std::calloc(RowBytes() + 1u, 1));
  if (*row == nullptr || bytes == nullptr) {
    std::free(bytes);
    return graphicsErrMemoryError;
  }
  const RowForm form = Form();
  result = form == kUnpacked ? ReadRowBytes(bytes) : UnpackRow(form == kWordPacked ? 2 : 1, bytes);
  // Counted even when the read failed, so Uninit will not try this row again.
  ++rowsRead;
  if (map.pixelSize <= 8)
    DecodeIndexedRow(bytes, *row);
  else if (map.pixelSize == 16)
    Decode16BitRow(bytes, *row);
  else
    Decode32BitRow(bytes, *row);
  std::free(bytes);
  return result;
}
