/*
 * Checks a metafile's header and then cuts the stream behind it into records. Init must succeed
 * first; after that each GetNextOperand call starts where the stream stands and, on success,
 * leaves it at the next record. The position belongs to the shared stream, so reading through the
 * pointer from GetDataStream moves the parser too.
 */
#include "platform/metafiles/DWMFParser.h"

#include "platform/metafiles/MetafileStream.h"

using metafilestream::ReadExact;
using metafilestream::ReadU16;
using metafilestream::ReadU32;

DWMFParser::~DWMFParser() {
  if (stream != nullptr) stream->ReleaseStream();
}

BrmResult DWMFParser::Init(IBrmStream* source) {
  if (source == nullptr) return generalErrInvalidParameter;
  if (stream != nullptr) stream->ReleaseStream();
  stream = source;
  // This reference is the parser's own and is given back by the destructor or by the next Init.
  stream->AddRefStream();
  BrmResult result = stream->Seek(0, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  uint16_t a = 0, b = 0;
  if (ReadU16(stream, &a) != NO_ERROR || ReadU16(stream, &b) != NO_ERROR) return generalErrNotImplemented;
  // With a placeable header the two words are read again behind its 22 bytes, so b holds the
  // header size in words on both paths.
  if (a == 0xCDD7 && b == 0x9AC6) {
    if (stream->Seek(22, IBrmStream::kFromStart) != NO_ERROR || ReadU16(stream, &a) != NO_ERROR ||
        ReadU16(stream, &b) != NO_ERROR)
      return generalErrNotImplemented;
  }
  if (b != 9) return generalErrNotImplemented;
  uint16_t members = 0;
  result = ReadU16(stream, &version);
  if (result == NO_ERROR) result = ReadU32(stream, &fileSizeWords);
  if (result == NO_ERROR) result = ReadU16(stream, &objectCount);
  if (result == NO_ERROR) result = ReadU32(stream, &largestRecordWords);
  if (result == NO_ERROR) result = ReadU16(stream, &members);
  return result;
}

BrmResult DWMFParser::GetNextOperand(unsigned short* function, unsigned char* buffer, unsigned int* size) {
  if (function == nullptr || buffer == nullptr || size == nullptr || stream == nullptr)
    return generalErrInvalidParameter;
  uint32_t words = 0;
  BrmResult result = ReadU32(stream, &words);
  if (result != NO_ERROR) return result;
  // Doubling in 64 bits keeps a huge count from wrapping: 0x80000000 words would become 0 bytes in
  // 32 bits.
  const uint64_t bytes = uint64_t(words) * 2;
  if (bytes < 6) return graphicsErrUnknownError;
  uint16_t kind = 0;
  result = ReadU16(stream, &kind);
  if (result != NO_ERROR) return result;
  // Only a bare three-word record with function 0 is the end mark; a longer one is returned like
  // any other.
  if (bytes == 6 && kind == 0) return generalErrItemNotFound;
  // A damaged record that claims more than the data holds ends the picture where it stands.
  uint64_t left = 0;
  if (metafilestream::BytesLeft(stream, &left) && bytes - 6 > left) return generalErrItemNotFound;
  // The capacity is checked against the whole record, though its first 6 bytes are not stored: a
  // 5-word record needs *size to be 10 and writes 4 bytes. On failure the stream already stands
  // behind those 6 bytes.
  if (bytes > *size) {
    *size = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(bytes);
    return generalErrBufferTooSmall;
  }
  result = ReadExact(stream, unsigned(bytes - 6), buffer);
  if (result != NO_ERROR) return result;
  *function = kind;
  *size = unsigned(bytes - 6);
  return NO_ERROR;
}

BrmResult DWMFParser::GetDataStream(IBrmStream** out) {
  if (out == nullptr || stream == nullptr) return generalErrInvalidParameter;
  *out = stream;
  return NO_ERROR;
}

BrmResult DWMFParser::GetMaxRecordSize(unsigned int* words) {
  if (words == nullptr) return generalErrInvalidParameter;
  *words = largestRecordWords;
  return NO_ERROR;
}

BrmResult DWMFParser::GetObjectsSize(unsigned short* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = objectCount;
  return NO_ERROR;
}

BrmResult DWMFParser::GetCurrentPosition(unsigned int* position) {
  if (position == nullptr || stream == nullptr) return generalErrInvalidParameter;
  return stream->Tell(position);
}

BrmResult DWMFParser::SetCurrentPosition(unsigned int position) {
  if (stream == nullptr) return generalErrInvalidParameter;
  return stream->Seek(position, IBrmStream::kFromStart);
}
