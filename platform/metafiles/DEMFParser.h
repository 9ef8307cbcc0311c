// Reads an enhanced metafile from a stream: the header record (frame, reference device), then one
// record at a time.
#pragma once

#include <cstdint>

#include "platform/core/IBrmStream.h"
#include "platform/core/Rect.h"

class DEMFParser {
 public:
  DEMFParser() = default;
  ~DEMFParser();
  DEMFParser(const DEMFParser&) = delete;
  DEMFParser& operator=(const DEMFParser&) = delete;

  // Reads the header record; a header under 88 bytes, without the " EMF" signature or with no records
  // is generalErrNotImplemented.
  BrmResult Init(IBrmStream* stream);
  // The next record's data (after its 8-byte type and size) into buffer, whose capacity in bytes *size
  // gives; on success *type and *size (the data bytes) are set. generalErrItemNotFound at a record of
  // type 0 or one that runs past the end of the data; generalErrBufferTooSmall with *size the
  // record's size, the stream left at the record's start; graphicsErrUnknownError for a size under 8.
  BrmResult GetNextOperand(unsigned int* type, unsigned char* buffer, unsigned int* size);
  BrmResult GetDataStream(IBrmStream** out);
  // The format has no largest-record field: nothing is written.
  BrmResult GetMaxRecordSize(unsigned int* bytes);
  BrmResult GetPixelSize(double* width, double* height);
  BrmResult GetBoundingRect(DRect* rect);
  BrmResult GetCurrentPosition(unsigned int* position);
  BrmResult SetCurrentPosition(unsigned int position);

 private:
  IBrmStream* stream = nullptr;
  DRect frame = {0, 0, 0, 0};   // hundredths of a millimetre
  DRect bounds = {0, 0, 0, 0};  // device pixels
  uint32_t recordCount = 0;
  double pixelWidth = 1.0;  // hundredths of a millimetre per reference-device pixel
  double pixelHeight = 1.0;
  uint16_t version = 0;
};
