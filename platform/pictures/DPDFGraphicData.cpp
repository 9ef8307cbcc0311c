/*
 * Turns the samples of a PDF image into rows of DRGBValue. Init takes the description from the
 * stream, checks colour space and depth, and sizes the buffer for one packed row. GetNextRow lets
 * ReadNextRawRow fill that buffer and then passes it to the converter for the colour space;
 * SkipRows reads rows without converting them. The position is kept twice, as a row count for the
 * bounds and as a byte offset for the seek.
 */
#include "platform/pictures/DPDFGraphicData.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/DByteView.h"

namespace {

// The codes are compared with both colorSpace and baseColorSpace of the description; kIndexed is
// not accepted as a base.
enum ColorSpace : uint32_t { kGrey = 1, kRGB = 2, kCMYK = 3, kIndexed = 4 };

// 1 for the decode array [1, 0], 0 for [0, 1] (also when none is given), -1 for any other.
int Inverted(const float* decode) {
  if (decode == nullptr) return 0;
  if (decode[0] == 0.0f && decode[1] == 1.0f) return 0;
  if (decode[0] == 1.0f && decode[1] == 0.0f) return 1;
  return -1;
}

}  // namespace

// Black is added to each ink and the sum is capped at 255 before it is inverted. Cyan 50 with
// black 100 gives red 105; cyan 200 with black 100 gives 300, capped, so red 0. The flag of the
// pixel is left as it was.
void CMYKToRGB(DRGBValue* out, const DCMYKValue* cmyk) {
  auto channel = [&](unsigned c) { return static_cast<uint8_t>(255 - (c + cmyk->black > 255 ? 255 : c + cmyk->black)); };
  out->red = channel(cmyk->cyan);
  out->green = channel(cmyk->magenta);
  out->blue = channel(cmyk->yellow);
}

DPDFGraphicData::~DPDFGraphicData() {
  std::free(m_rowBuffer);
  if (m_stream != nullptr) m_stream->ReleaseStream();
}

BrmResult DPDFGraphicData::Init(IPDFImageStream* stream) {
  if (stream == nullptr) return generalErrInvalidParameter;
  if (m_stream != nullptr) return generalErrInvalidParameter;
  BrmResult result = stream->Seek(0, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  // The reference is taken before the remaining checks, so after a failure the destructor still
  // releases the stream and a second Init is refused. The row buffer stays null in that case,
  // which makes GetNextRow fail.
  m_stream = stream;
  m_stream->AddRefStream();
  result = m_stream->GetImageDescription(&m_description);
  if (result != NO_ERROR) return result;
  const PDFImageDescription& d = m_description;
  const int32_t bits = d.bitsPerComponent;
  switch (d.colorSpace) {
    case kGrey:
      m_components = 1;
      if (bits != 1 && bits != 4 && bits != 8) return graphicsErrUnsupportedDepth;
      break;
    case kRGB:
      m_components = 3;
      if (bits < 4 || bits > 16) return graphicsErrUnsupportedDepth;
      break;
    case kCMYK:
      m_components = 4;
      if (bits < 8 || bits > 16) return graphicsErrUnsupportedDepth;
      break;
    case kIndexed:
      m_components = 1;
      if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return graphicsErrUnsupportedDepth;
      // A missing lookup table is acceptable with a negative highest index, because no sample then
      // counts as valid and the table is not read.
      if (d.lookup == nullptr && d.highestIndex >= 0) return generalErrInvalidParameter;
      break;
    default:
      return graphicsErrUnsupportedColorSpace;
  }
  if (d.width <= 0 || d.height <= 0 || d.width > kMaxSide || d.height > kMaxSide) return generalErrInvalidParameter;
  // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. With the side
  // limit, four components and 16 bits the length is at most 524280, so it fits the unsigned count
  // passed to Read.
  m_rowLength = (uint64_t(bits) * m_components * uint64_t(d.width) + 7) / 8;
  if (m_rowLength == 0) m_rowLength = 1;
  m_rowBuffer = static_cast<uint8_t*>(std::malloc(m_rowLength));
  return m_rowBuffer == nullptr ? graphicsErrMemoryError : NO_ERROR;
}

BrmResult DPDFGraphicData::ReadNextRawRow() {
  std::memset(m_rowBuffer, 0, m_rowLength);
  // Seek takes an unsigned offset; without this check a larger one would wrap round to an earlier
  // part of the data.
  if (m_offset > 0xFFFFFFFFu) return graphicsErrOutOfBounds;
  BrmResult result = m_stream->Seek(static_cast<unsigned>(m_offset), IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  // The offset moves before the read, so a row whose read fails is not tried again by the next
  // call.
  m_offset += m_rowLength;
  unsigned got = 0;
  result = m_stream->Read(static_cast<unsigned>(m_rowLength), m_rowBuffer, &got);
  if (result != NO_ERROR) return result;
  return got < m_rowLength ? graphicsErrUnknownError : NO_ERROR;
}

// Extracts sample i from the packed row, the first sample in the highest bits. Depths 1, 2 and 4
// divide 8, so a sample does not straddle two bytes. At 4 bits, sample 3 starts at bit 12: byte 1,
// shift 8 - 4 - 4 = 0, the low half.
unsigned DPDFGraphicData::Sample(unsigned i) const {
  const unsigned bits = static_cast<unsigned>(m_description.bitsPerComponent);
  DByteView row(m_rowBuffer, m_rowLength);
  if (bits >= 8) return row.U8(uint64_t(i) * (bits / 8));
  const uint64_t bit = uint64_t(i) * bits;
  return (row.U8(bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

BrmResult DPDFGraphicData::CalculateRowGreyscale(DRGBValue* out, const DRGBValue* transparent) const {
  const PDFImageDescription& d = m_description;
  const int inverted = Inverted(d.decode);
  for (int32_t i = 0; i < d.width; ++i) {
    const unsigned s = Sample(static_cast<unsigned>(i));
    uint8_t v = 0;
    switch (d.bitsPerComponent) {
      case 8: v = static_cast<uint8_t>(s); break;
      // The sample becomes the high half of the byte, so 15 gives 240; CalculateRowRGB widens its
      // 4-bit samples in the same way.
      case 4: v = static_cast<uint8_t>(s << 4); break;
      case 1:
        if (d.imageMask) {
          if (inverted < 0) continue;
          // In a stencil mask a 0 sample paints the fill colour and a 1 sample is left transparent
          // (flag 255); the decode array [1, 0] swaps the two.
          if ((s == 1) != (inverted == 1)) {
            out[i] = DRGBValue{255, 0, 0, 0};
          } else {
            out[i] = DRGBValue{0, d.fillColor.red, d.fillColor.green, d.fillColor.blue};
            SetOpacity(&out[i], transparent);
          }
          continue;
        }
        // Here 1 is white and 0 black, swapped by [1, 0]. A decode array that Inverted answers
        // with -1 counts as not inverted.
        v = (s == 1) != (inverted == 1) ? 255 : 0;
        break;
      default: return graphicsErrUnsupportedDepth;
    }
    out[i] = DRGBValue{0, v, v, v};
    SetOpacity(&out[i], transparent);
  }
  return NO_ERROR;
}

BrmResult DPDFGraphicData::CalculateRowRGB(DRGBValue* out, const DRGBValue* transparent) const {
  const PDFImageDescription& d = m_description;
  DByteView row(m_rowBuffer, m_rowLength);
  for (int32_t i = 0; i < d.width; ++i) {
    if (d.bitsPerComponent == 8) {
      out[i] = DRGBValue{0, row.U8(3 * size_t(i)), row.U8(3 * size_t(i) + 1), row.U8(3 * size_t(i) + 2)};
    } else if (d.bitsPerComponent == 4) {
      // Two pixels share three bytes. The bytes 0x12 0x34 0x56 give the pixels (0x10, 0x20, 0x30)
      // and (0x40, 0x50, 0x60).
      const size_t at = 3 * size_t(i / 2);
      const uint8_t b0 = row.U8(at), b1 = row.U8(at + 1), b2 = row.U8(at + 2);
      out[i] = i % 2 == 0 ? DRGBValue{0, uint8_t(b0 & 0xF0), uint8_t(b0 << 4), uint8_t(b1 & 0xF0)}
                          : DRGBValue{0, uint8_t(b1 << 4), uint8_t(b2 & 0xF0), uint8_t(b2 << 4)};
    } else {
      return graphicsErrUnsupportedDepth;
    }
    SetOpacity(&out[i], transparent);
  }
  return NO_ERROR;
}

BrmResult DPDFGraphicData::CalculateRowCMYK(DRGBValue* out, const DRGBValue* transparent) const {
  if (m_description.bitsPerComponent != 8) return graphicsErrUnsupportedDepth;
  DByteView row(m_rowBuffer, m_rowLength);
  for (int32_t i = 0; i < m_description.width; ++i) {
    const size_t at = 4 * size_t(i);
    const DCMYKValue cmyk = {row.U8(at), row.U8(at + 1), row.U8(at + 2), row.U8(at + 3)};
    CMYKToRGB(&out[i], &cmyk);
    SetOpacity(&out[i], transparent);
  }
  return NO_ERROR;
}

// Looks each sample up in the table of the base colour space, where entries take three, one or
// four bytes. What a sample above the highest index gives depends on the base space and the depth,
// so the branches are not interchangeable.
BrmResult DPDFGraphicData::CalculateRowIndexed(DRGBValue* out, const DRGBValue* transparent) const {
  const PDFImageDescription& d = m_description;
  const int32_t bits = d.bitsPerComponent;
  // Kept signed and 64 bits wide so that the comparison with an unsigned index also holds for a
  // negative highest index.
  const int64_t highest = d.highestIndex;
  switch (d.baseColorSpace) {
    case kRGB: {
      DRGBValue last = {};
      for (int32_t i = 0; i < d.width; ++i) {
        const unsigned index = Sample(static_cast<unsigned>(i));
        if (index <= highest) {
          last = DRGBValue{0, d.lookup[3 * index], d.lookup[3 * index + 1], d.lookup[3 * index + 2]};
          out[i] = last;
        } else {
          // With highest index 2, the samples 1, 3, 2 give colours 1, 1, 2 at depths below 8, and
          // colour 1, black, colour 2 at 8 bits.
          out[i] = bits == 8 ? DRGBValue{} : last;
        }
        SetOpacity(&out[i], transparent);
      }
      return NO_ERROR;
    }
    case kGrey:
      if (bits == 2) return graphicsErrUnsupportedDepth;
      for (int32_t i = 0; i < d.width; ++i) {
        const unsigned index = Sample(static_cast<unsigned>(i));
        uint8_t v = 255;
        // A 1-bit picture is forced to pure black or white: a nonzero table entry counts as 255.
        // Samples beyond the table stay white.
        if (index <= highest) v = bits == 1 ? (d.lookup[index] != 0 ? 255 : 0) : d.lookup[index];
        out[i] = DRGBValue{0, v, v, v};
        SetOpacity(&out[i], transparent);
      }
      return NO_ERROR;
    case kCMYK: {
      if (bits != 8) return NO_ERROR;
      DCMYKValue last = {};
      for (int32_t i = 0; i < d.width; ++i) {
        const unsigned index = Sample(static_cast<unsigned>(i));
        // A sample beyond the table repeats the last valid colour; before the first valid one that
        // is zero ink, which converts to white.
        if (index <= highest)
          last = DCMYKValue{d.lookup[4 * index], d.lookup[4 * index + 1], d.lookup[4 * index + 2], d.lookup[4 * index + 3]};
        CMYKToRGB(&out[i], &last);
        SetOpacity(&out[i], transparent);
      }
      return NO_ERROR;
    }
    default:
      return graphicsErrUnsupportedColorSpace;
  }
}

BrmResult DPDFGraphicData::GetNextRow(DRGBValue** row, DRGBValue* transparent) {
  if (row == nullptr || m_stream == nullptr || m_rowBuffer == nullptr) return generalErrInvalidParameter;
  *row = nullptr;
  if (m_rowsRead >= static_cast<unsigned>(m_description.height)) return graphicsErrOutOfBounds;
  // Zeroed, so pixels that a converter passes over still have a defined value.
  auto* out = static_cast<DRGBValue*>(std::calloc(static_cast<size_t>(m_description.width), sizeof(DRGBValue)));
  if (out == nullptr) return graphicsErrMemoryError;
  BrmResult result = ReadNextRawRow();
  if (result == NO_ERROR) {
    switch (m_description.colorSpace) {
      case kGrey: result = CalculateRowGreyscale(out, transparent); break;
      case kRGB: result = CalculateRowRGB(out, transparent); break;
      case kCMYK: result = CalculateRowCMYK(out, transparent); break;
      // Init has rejected other colour spaces, so this is kIndexed.
      default: result = CalculateRowIndexed(out, transparent); break;
    }
  }
  // On failure the row is freed here and the caller gets null; on success the caller owns the row
  // and frees it.
  if (result != NO_ERROR) {
    std::free(out);
    return result;
  }
  *row = out;
  ++m_rowsRead;
  return NO_ERROR;
}

BrmResult DPDFGraphicData::SkipRows(unsigned n) {
  if (m_stream == nullptr || m_rowBuffer == nullptr) return n == 0 ? NO_ERROR : generalErrInvalidParameter;
  BrmResult result = NO_ERROR;
  // The skip has to leave at least one row. With height 10 and 4 rows read, 5 may be skipped; 6
  // gives graphicsErrOutOfBounds without reading.
  if (uint64_t(m_rowsRead) + n < static_cast<uint64_t>(m_description.height)) {
    for (unsigned i = 0; i < n && result == NO_ERROR; ++i) result = ReadNextRawRow();
  } else {
    result = graphicsErrOutOfBounds;
  }
  m_rowsRead += n;
  return result;
}

// Bits per pixel are depth times components: 8-bit RGB gives 24.
BrmResult DPDFGraphicData::GetSize(unsigned* height, unsigned* width, unsigned* extra) {
  if (height != nullptr) *height = static_cast<unsigned>(m_description.height);
  if (width != nullptr) *width = static_cast<unsigned>(m_description.width);
  if (extra != nullptr) *extra = static_cast<unsigned>(m_description.bitsPerComponent) * m_components;
  return NO_ERROR;
}
