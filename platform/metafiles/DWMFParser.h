// Reads a Windows metafile (with or without the 22-byte placeable header) from a stream: the header,
// then one record at a time.
#pragma once

#include <cstdint>

#include "platform/core/IBrmStream.h"

class DWMFParser {
 public:
  DWMFParser() = default;
  ~DWMFParser();
  DWMFParser(const DWMFParser&) = delete;
  DWMFParser& operator=(const DWMFParser&) = delete;

  // Reads the header; a header size other than 9 words is generalErrNotImplemented.
  BrmResult Init(IBrmStream* stream);
  // The next record's parameters into buffer, whose capacity in bytes *size gives; on success
  // *function and *size (the parameter bytes) are set. generalErrItemNotFound at the end record, or
  // when the record runs past the end of the data; generalErrBufferTooSmall (with *size the record's
  // bytes) when it does not fit; graphicsErrUnknownError for a record under 3 words.
  BrmResult GetNextOperand(unsigned short* function, unsigned char* buffer, unsigned int* size);
  BrmResult GetDataStream(IBrmStream** out);
  BrmResult GetMaxRecordSize(unsigned int* words);
  BrmResult GetObjectsSize(unsigned short* count);
  BrmResult GetCurrentPosition(unsigned int* position);
  BrmResult SetCurrentPosition(unsigned int position);

 private:
  IBrmStream* stream = nullptr;
  uint16_t version = 0;
  uint32_t fileSizeWords = 0;
  uint16_t objectCount = 0;
  uint32_t largestRecordWords = 0;
};
