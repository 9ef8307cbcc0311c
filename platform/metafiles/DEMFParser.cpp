/*
 * Reads an enhanced metafile from a stream: Init checks the header and keeps its measurements,
 * then GetNextOperand hands out one record per call. The place in the picture is the stream's own
 * position, so anyone who moves the stream also moves the parser. The parser holds a reference to
 * the stream from Init until it is destroyed or given another one.
 */
#include "platform/metafiles/DEMFParser.h"

#include "platform/core/DByteView.h"
#include "platform/metafiles/MetafileStream.h"

using metafilestream::ReadExact;
using metafilestream::ReadU32;

namespace {

constexpr unsigned kEmfHeaderBytes = 88;

// The file stores left, top, right and bottom, while DRect takes a width and height. The
// subtraction is done in 64 bits because it can exceed an int: from -2000000000 to 2000000000 is
// 4000000000, which is clamped to 2147483647.
DRect EmfRectAt(const DByteView& view, size_t offset) {
  const int64_t left = int32_t(view.U32(offset)), top = int32_t(view.U32(offset + 4));
  const int64_t right = int32_t(view.U32(offset + 8)), bottom = int32_t(view.U32(offset + 12));
  auto clamp = [](int64_t v) { return int(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v)); };
  return DRect{int(left), int(top), clamp(right - left), clamp(bottom - top)};
}

}  // namespace

DEMFParser::~DEMFParser() {
  if (stream != nullptr) stream->ReleaseStream();
}

BrmResult DEMFParser::Init(IBrmStream* source) {
  if (source == nullptr) return generalErrInvalidParameter;
  if (stream != nullptr) stream->ReleaseStream();
  stream = source;
  stream->AddRefStream();
  BrmResult result = stream->Seek(0, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  uint8_t header[kEmfHeaderBytes];
  // Type and size come first, so a header shorter than 88 bytes is refused before the other 80 are
  // read.
  result = ReadExact(stream, 8, header);
  if (result != NO_ERROR) return result;
  const DByteView view(header, sizeof(header));
  const uint32_t headerSize = view.U32(4);
  if (headerSize < kEmfHeaderBytes) return generalErrNotImplemented;
  result = ReadExact(stream, kEmfHeaderBytes - 8, header + 8);
  if (result != NO_ERROR) return result;
  bounds = EmfRectAt(view, 8);
  frame = EmfRectAt(view, 24);
  version = uint16_t(view.U32(44));
  recordCount = view.U32(52);
  if (view.U32(40) != 0x464D4520 || recordCount == 0) return generalErrNotImplemented;
  // Millimetres times 100 over pixels gives the size of a device pixel in hundredths of a
  // millimetre: 320 mm across 1280 pixels is 25.
  pixelWidth = double(int32_t(view.U32(80))) * 100 / double(int32_t(view.U32(72)));
  pixelHeight = double(int32_t(view.U32(84))) * 100 / double(int32_t(view.U32(76)));
  // Longer headers carry extra fields that are not used here. Seeking past them puts the stream on
  // the first record, where an 88-byte header already left it.
  if (headerSize > kEmfHeaderBytes) return stream->Seek(headerSize, IBrmStream::kFromStart);
  return NO_ERROR;
}

// On entry size is the capacity of buffer, on success the number of data bytes without the 8-byte
// record head. A 20-byte record needs a capacity of 20 but delivers 12. Record type 0 and an
// overlong record both report generalErrItemNotFound, which ends the reading loop.
BrmResult DEMFParser::GetNextOperand(unsigned int* type, unsigned char* buffer, unsigned int* size) {
  if (type == nullptr || buffer == nullptr || size == nullptr || stream == nullptr) return generalErrInvalidParameter;
  uint32_t kind = 0, bytes = 0;
  BrmResult result = ReadU32(stream, &kind);
  if (result == NO_ERROR) result = ReadU32(stream, &bytes);
  if (result != NO_ERROR) return result;
  // Keeps the unsigned bytes - 8 below from wrapping around.
  if (bytes < 8) return graphicsErrUnknownError;
  if (kind == 0) return generalErrItemNotFound;
  // A damaged record that claims more than the data holds ends the picture where it stands.
  uint64_t left = 0;
  if (metafilestream::BytesLeft(stream, &left) && bytes - 8 > left) return generalErrItemNotFound;
  if (bytes > *size) {
    *size = bytes;
    unsigned position = 0;
    result = stream->Tell(&position);
    // Steps back over the type and size just read, so the caller can repeat the call with a buffer
    // of the reported size.
    if (result == NO_ERROR) result = stream->Seek(position - 8, IBrmStream::kFromStart);
    return result != NO_ERROR ? result : generalErrBufferTooSmall;
  }
  result = ReadExact(stream, bytes - 8, buffer);
  if (result != NO_ERROR) return result;
  *type = kind;
  *size = bytes - 8;
  return NO_ERROR;
}

// The pointer is lent without adding a reference, so a caller that keeps it must add its own.
BrmResult DEMFParser::GetDataStream(IBrmStream** out) {
  if (out == nullptr || stream == nullptr) return generalErrInvalidParameter;
  *out = stream;
  return NO_ERROR;
}

BrmResult DEMFParser::GetMaxRecordSize(unsigned int* bytes) {
  return bytes == nullptr ? generalErrInvalidParameter : NO_ERROR;
}

BrmResult DEMFParser::GetPixelSize(double* width, double* height) {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  *width = pixelWidth;
  *height = pixelHeight;
  return NO_ERROR;
}

BrmResult DEMFParser::GetBoundingRect(DRect* rect) {
  if (rect == nullptr || stream == nullptr) return generalErrInvalidParameter;
  *rect = frame;
  return NO_ERROR;
}

BrmResult DEMFParser::GetCurrentPosition(unsigned int* position) {
  if (position == nullptr || stream == nullptr) return generalErrInvalidParameter;
  return stream->Tell(position);
}

// The position must be the start of a record, such as GetCurrentPosition returns between two
// reads, because the next read takes a type and size from there.
BrmResult DEMFParser::SetCurrentPosition(unsigned int position) {
  if (stream == nullptr) return generalErrInvalidParameter;
  return stream->Seek(position, IBrmStream::kFromStart);
}
