/*
 * Reads a BMP picture from a stream, with or without its file header, and hands out its rows as
 * DRGBValue colours in the order in which they are stored. InitHeader comes first, then
 * InitColorMap, which reads masks and colour table, finds the pixels and allocates rowBuffer; a
 * rowBuffer that is not null marks the set-up as done. From then on GetNextRow and SkipRows move
 * forward through the same stream. A stored row, run-length coded or not, first lands in
 * rowBuffer, and ConvertLine turns it into colours.
 */
#include "platform/pictures/DBMPGraphicData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/canvas/ICanvas.h"
#include "platform/core/DByteView.h"

namespace {

constexpr int32_t kMaxBmpSide = 32767;
constexpr unsigned kFileHeaderSize = 14;
constexpr unsigned kInfoHeaderSize = 40;
constexpr unsigned kMaskBytes = 12;

// A channel of `bits` bits widened to 8 by repeating its bits: 5 bits c give (c << 3) + (c >> 2).
uint8_t Widen(uint32_t c, unsigned bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return static_cast<uint8_t>(c >> (bits - 8));
  uint32_t v = 0;
  // For three bits and c = 5 the shifts are 5, 2 and -1, giving 160 + 20 + 2 = 182. The largest c
  // of a width comes out as 255.
  for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits); shift -= bits)
    v |= shift >= 0 ? c << shift : c >> -shift;
  return static_cast<uint8_t>(v);
}

// For the mask 0x03E0 the shift is 5 and the width 5, so a full channel of 31 widens to 255. A
// zero mask must return early because __builtin_ctz is undefined for 0. The bits of a mask are
// taken to be adjoining.
uint8_t MaskChannel(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  unsigned shift = static_cast<unsigned>(__builtin_ctz(mask));
  unsigned bits = static_cast<unsigned>(__builtin_popcount(mask));
  return Widen((value & mask) >> shift, bits);
}

}  // namespace

void ReverseLine(DRGBValue* row, unsigned count) {
  if (row != nullptr && count > 1) std::reverse(row, row + count);
}

// InitHeader takes the reference before its first read, so it is released here also when that call
// failed.
DBMPGraphicData::~DBMPGraphicData() {
  std::free(rowBuffer);
  if (stream != nullptr) stream->ReleaseStream();
}

// A negative height marks rows stored top down. Negating in 64 bits keeps the smallest int32_t
// from overflowing.
unsigned DBMPGraphicData::Height() const {
  return header.height < 0 ? static_cast<unsigned>(-static_cast<int64_t>(header.height))
                           : static_cast<unsigned>(header.height);
}

// Both InitHeader and InitColorMap call this, so a refused header cannot reach the allocation. The
// limits also bound a row: 32767 pixels of 32 bits are 131068 bytes.
BrmResult DBMPGraphicData::CheckHeader() const {
  if (header.width <= 0 || header.width > kMaxBmpSide) return graphicsErrUnsupportedDepth;
  if (header.height == 0 || header.height > kMaxBmpSide || header.height < -kMaxBmpSide) return graphicsErrUnsupportedDepth;
  switch (header.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return graphicsErrUnsupportedDepth;
  }
  switch (header.compression) {
    case 0: return NO_ERROR;
    case 1: return header.bitCount == 8 ? NO_ERROR : graphicsErrUnsupportedDepth;
    case 2: return header.bitCount == 4 ? NO_ERROR : graphicsErrUnsupportedDepth;
    case 3: return header.bitCount == 16 || header.bitCount == 32 ? NO_ERROR : graphicsErrUnsupportedDepth;
    default: return graphicsErrUnsupportedDepth;
  }
}

// Works once per object: the stream is kept even when reading fails, so a second call is refused.
BrmResult DBMPGraphicData::InitHeader(IBrmStream* source, bool withFileHeader) {
  if (source == nullptr) return generalErrInvalidParameter;
  if (stream != nullptr) return generalErrInvalidParameter;
  stream = source;
  stream->AddRefStream();
  fileHeader = withFileHeader;
  BrmResult result = stream->Seek(0, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  bytes.Bind(stream);
  uint8_t raw[kFileHeaderSize + kInfoHeaderSize] = {};
  const unsigned want = (fileHeader ? kFileHeaderSize : 0) + kInfoHeaderSize;
  unsigned got = 0;
  result = bytes.Read(raw, want, &got);
  if (result != NO_ERROR) return result;
  DByteView view(raw, got);
  const size_t base = fileHeader ? kFileHeaderSize : 0;
  pixelOffset = fileHeader ? view.U32(10) : 0;
  header.size = view.U32(base);
  header.width = static_cast<int32_t>(view.U32(base + 4));
  header.height = static_cast<int32_t>(view.U32(base + 8));
  header.planes = view.U16(base + 12);
  header.bitCount = view.U16(base + 14);
  header.compression = view.U32(base + 16);
  header.imageSize = view.U32(base + 20);
  header.xResolution = static_cast<int32_t>(view.U32(base + 24));
  header.yResolution = static_cast<int32_t>(view.U32(base + 28));
  header.colorsUsed = view.U32(base + 32);
  header.colorsImportant = view.U32(base + 36);
  // A file states its header's size: the older 12-byte form is not read. A DIB is always read as the
  // 40-byte form.
  if (fileHeader && header.size < kInfoHeaderSize) return graphicsErrUnsupportedDepth;
  return CheckHeader();
}

// raw starts zeroed and the view covers all of it, so masks that the data does not hold become 0,
// and MaskedColor then falls back to five bits a channel.
BrmResult DBMPGraphicData::ReadMasks() {
  uint8_t raw[kMaskBytes] = {};
  unsigned got = 0;
  BrmResult result = bytes.Read(raw, kMaskBytes, &got);
  if (result != NO_ERROR) return result;
  DByteView view(raw, sizeof(raw));
  for (int i = 0; i < 3; ++i) masks[i] = view.U32(4 * i);
  return NO_ERROR;
}

BrmResult DBMPGraphicData::ReadColorTable(ICanvas* canvas, uint64_t* consumed) {
  uint64_t count = header.colorsUsed;
  if (header.bitCount <= 8) {
    const uint64_t most = uint64_t(1) << header.bitCount;
    // For 4 bits, a count of 0 or 300 becomes 16. The highest cap, 256, keeps the read below
    // inside raw.
    if (count == 0 || count > most) count = most;
  }
  if (header.bitCount > 8) {
    // A table beside direct colours is not used; only its bytes are passed over.
    *consumed += count * 4;
    return bytes.Skip(count * 4);
  }
  uint8_t raw[256 * 4] = {};
  unsigned got = 0;
  BrmResult result = bytes.Read(raw, static_cast<unsigned>(count * 4), &got);
  if (result != NO_ERROR) return result;
  *consumed += count * 4;
  // Entries the file does not hold stay black, also for indices beyond the stored table.
  for (uint64_t i = 0; i < count; ++i)
    palette[i] = DRGBValue{0, raw[4 * i + 2], raw[4 * i + 1], raw[4 * i]};
  // A two-colour picture takes the canvas's colours in place of its own table: index 0 the
  // foreground, index 1 the background.
  if (count == 2 && header.bitCount == 1) {
    DRGBValue foreground = {}, background = {};
    result = canvas->GetBackgroundColor(&background);
    if (result == NO_ERROR) result = canvas->GetForegroundColor(&foreground);
    if (result != NO_ERROR) return result;
    // Equal colours would make the picture invisible, so the foreground becomes the inverse of the
    // background: 255 turns to 0, 200 to 55.
    if (SameColor(foreground, background))
      foreground = DRGBValue{0, uint8_t(255 - background.red), uint8_t(255 - background.green),
                             uint8_t(255 - background.blue)};
    palette[0] = DRGBValue{0, foreground.red, foreground.green, foreground.blue};
    palette[1] = DRGBValue{0, background.red, background.green, background.blue};
  }
  return NO_ERROR;
}

// Needs a stream from InitHeader. After a failure rowBuffer stays null, and GetNextRow refuses to
// run.
BrmResult DBMPGraphicData::InitColorMap(ICanvas* canvas) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  if (stream == nullptr || rowBuffer != nullptr) return generalErrInvalidParameter;
  BrmResult result = CheckHeader();
  if (result != NO_ERROR) return result;
  const uint64_t base = fileHeader ? kFileHeaderSize : 0;
  uint64_t consumed = base + kInfoHeaderSize;
  if (header.compression == 3) {
    // The masks follow a 40-byte header, and are its own next fields in the longer forms.
    result = ReadMasks();
    if (result != NO_ERROR) return result;
    consumed += kMaskBytes;
  }
  if (fileHeader) {
    // With masks, a 40-byte header puts the table at 14 + 40 + 12 = 66, which is already reached.
    // A 108-byte header holds the masks itself, so the table is at 122 and 56 bytes are skipped.
    uint64_t tableStart = base + header.size + (header.compression == 3 && header.size == kInfoHeaderSize ? kMaskBytes : 0);
    if (tableStart > consumed) {
      result = bytes.Skip(tableStart - consumed);
      if (result != NO_ERROR) return result;
      consumed = tableStart;
    }
  }
  result = ReadColorTable(canvas, &consumed);
  if (result != NO_ERROR) return result;
  // The file's own pixel offset wins over the position counted so far; with an offset of 0 the
  // pixels are taken to follow the table.
  if (fileHeader && pixelOffset != 0 && pixelOffset != consumed) {
    result = stream->Seek(pixelOffset, IBrmStream::kFromStart);
    if (result != NO_ERROR) return result;
    bytes.Bind(stream);
  }
  // Run-length rows are unpacked to one byte per pixel, also for 4-bit pictures, so ConvertLine
  // reads them as 8-bit indices.
  bits = RunLength() ? 8 : header.bitCount;
  // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) >> 5 is 3 words,
  // or 12 bytes.
  rowLength = ((uint64_t(header.width) * bits + 31) >> 5) * 4;
  rowBuffer = static_cast<uint8_t*>(std::malloc(rowLength));
  return rowBuffer == nullptr ? graphicsErrMemoryError : NO_ERROR;
}

// Runs may go past the right end of the row; such pixels are dropped here instead of being written
// beyond rowBuffer.
void DBMPGraphicData::Put(int64_t x, uint8_t index) {
  if (x >= 0 && x < header.width) rowBuffer[x] = index;
}

// Handles one command of the run-length data. A value above 0 in lines tells the caller that the
// row is finished, and end that the picture is. Data that runs out sets end without being an
// error.
BrmResult DBMPGraphicData::DecodeRun(int64_t* x, unsigned* lines, bool* end) {
  const bool rle8 = header.compression == 1;
  uint8_t count = 0, code = 0;
  bool got = false;
  BrmResult result = bytes.Byte(&count, &got);
  if (result != NO_ERROR || !got) {
    *end = true;
    return result;
  }
  result = bytes.Byte(&code, &got);
  if (result != NO_ERROR || !got) {
    *end = true;
    return result;
  }
  if (count > 0) {
    // An encoded run: the value byte, or its two nibbles alternately.
    for (unsigned k = 0; k < count && *x < header.width; ++k, ++*x)
      Put(*x, rle8 ? code : (k % 2 == 0 ? code >> 4 : code & 0x0F));
    return NO_ERROR;
  }
  switch (code) {
    case 0:
      *x = 0;
      *lines = 1;
      return NO_ERROR;
    case 1:
      *end = true;
      return NO_ERROR;
    case 2: {
      uint8_t delta[2] = {};
      unsigned n = 0;
      result = bytes.Read(delta, 2, &n);
      if (result != NO_ERROR || n < 2) {
        *end = true;
        return result;
      }
      *x += delta[0];
      *lines = delta[1];
      return NO_ERROR;
    }
    default: {
      // An absolute run of `code` pixels, padded to a whole number of 16-bit words.
      const unsigned stored = rle8 ? code : (code + 1u) / 2;
      uint8_t data[256] = {};
      unsigned n = 0;
      result = bytes.Read(data, stored + (stored & 1), &n);
      if (result != NO_ERROR) return result;
      for (unsigned k = 0; k < code; ++k, ++*x)
        Put(*x, rle8 ? data[k] : (k % 2 == 0 ? data[k / 2] >> 4 : data[k / 2] & 0x0F));
      if (n < stored) *end = true;
      return NO_ERROR;
    }
  }
}

// A delta of 5 right and 3 down at column 10 ends the row with blankRows 2 and nextX 15: two calls
// return blank rows and the third goes on at column 15. Once ended is set, further rows are blank.
BrmResult DBMPGraphicData::DecodeRunLengthRow() {
  if (blankRows > 0) {
    --blankRows;
    return NO_ERROR;
  }
  int64_t x = nextX;
  nextX = 0;
  while (!ended) {
    unsigned lines = 0;
    BrmResult result = DecodeRun(&x, &lines, &ended);
    if (result != NO_ERROR) return result;
    if (lines > 0) {
      // A delta that moves down leaves the rows it passes over blank and keeps its column.
      blankRows = lines - 1;
      nextX = x;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

BrmResult DBMPGraphicData::ReadStoredRow() {
  if (rowBuffer == nullptr) return generalErrInvalidParameter;
  // Pixels that no run touches must show index 0, not what the previous row left.
  std::memset(rowBuffer, 0, rowLength);
  if (RunLength()) return DecodeRunLengthRow();
  unsigned got = 0;
  // A short read at the end of the data leaves zeros.
  return bytes.Read(rowBuffer, static_cast<unsigned>(rowLength), &got);
}

DRGBValue DBMPGraphicData::MaskedColor(uint32_t value) const {
  if (header.compression == 3 && masks[0] != 0)
    return DRGBValue{0, MaskChannel(value, masks[0]), MaskChannel(value, masks[1]), MaskChannel(value, masks[2])};
  return DRGBValue{0, MaskChannel(value, 0x7C00), MaskChannel(value, 0x03E0), MaskChannel(value, 0x001F)};
}

void DBMPGraphicData::ConvertLine(DRGBValue* out, const DRGBValue* transparent) const {
  const unsigned width = static_cast<unsigned>(header.width);
  DByteView row(rowBuffer, rowLength);
  for (unsigned i = 0; i < width; ++i) {
    DRGBValue p = {};
    switch (bits) {
      // The leftmost pixel sits in the highest bit: pixel 0 shifts by 7, pixel 7 by 0.
      case 1: p = palette[(row.U8(i / 8) >> (7 - i % 8)) & 1]; break;
      case 4: p = palette[(row.U8(i / 2) >> (i % 2 == 0 ? 4 : 0)) & 0x0F]; break;
      case 8: p = palette[row.U8(i)]; break;
      case 16: p = MaskedColor(row.U16(2 * i)); break;
      case 24: p = DRGBValue{0, row.U8(3 * i + 2), row.U8(3 * i + 1), row.U8(3 * i)}; break;
      case 32: p = DRGBValue{row.U8(4 * i + 3), row.U8(4 * i + 2), row.U8(4 * i + 1), row.U8(4 * i)}; break;
      default: break;
    }
    if (transparent != nullptr && SameColor(p, *transparent)) p.flag = 255;
    out[i] = p;
  }
}

// Each call allocates a new row that the object does not keep, so it passes to the caller. After a
// read error *row still points to a zeroed row, which has to be freed too.
BrmResult DBMPGraphicData::GetNextRow(DRGBValue** row, DRGBValue* transparent) {
  if (row == nullptr) return generalErrInvalidParameter;
  *row = nullptr;
  if (rowBuffer == nullptr) return generalErrInvalidParameter;
  BrmResult result = ReadStoredRow();
  const unsigned width = static_cast<unsigned>(header.width);
  DRGBValue* out = static_cast<DRGBValue*>(std::calloc(width, sizeof(DRGBValue)));
  if (out == nullptr) return graphicsErrMemoryError;
  *row = out;
  if (result != NO_ERROR) return result;
  ConvertLine(out, transparent);
  if (!IsTopDown()) ReverseLine(out, width);
  return NO_ERROR;
}

// Run-length rows have no fixed stored length, so they are decoded to be passed over, which also
// keeps nextX and blankRows in step.
BrmResult DBMPGraphicData::SkipRows(unsigned n) {
  if (rowBuffer == nullptr) return n == 0 ? NO_ERROR : generalErrInvalidParameter;
  BrmResult result = NO_ERROR;
  for (unsigned i = 0; i < n; ++i)
    result = RunLength() ? ReadStoredRow() : bytes.Skip(rowLength);
  return result;
}

BrmResult DBMPGraphicData::GetSize(unsigned* height, unsigned* width, unsigned* extra) {
  if (height != nullptr) *height = Height();
  if (width != nullptr) *width = static_cast<unsigned>(header.width);
  // This is the count as the header states it, so 0 stays 0 even where a full table was read.
  if (extra != nullptr) *extra = header.colorsUsed;
  return NO_ERROR;
}
