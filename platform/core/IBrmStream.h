// The reference-counted byte stream through which pictures, fonts, compound files and documents
// are read and written without knowing what lies behind them.
#pragma once

#include "platform/core/ResultCodes.h"

// Result codes of the byte-stream module.
constexpr BrmResult streamErrSizeUnknown = 0x07371F01;
constexpr BrmResult streamErrBeyondData = 0x07371F02;
constexpr BrmResult streamErrReadOnly = 0x07371F03;
constexpr BrmResult streamErrNotAllowed = 0x07371FFF;

class IBrmStream {
 public:
  // Offsets are unsigned and added to the base with wrap-around: a negative offset in two's
  // complement moves backwards.
  enum SeekMode { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

  virtual ~IBrmStream();
  virtual unsigned AddRefStream() = 0;
  // At 0 the object deletes itself.
  virtual unsigned ReleaseStream() = 0;
  virtual BrmResult Read(unsigned n, void* data, unsigned* count) = 0;
  virtual BrmResult Write(unsigned n, const void* data, unsigned* count) = 0;
  virtual BrmResult Seek(unsigned offset, SeekMode mode) = 0;
  virtual BrmResult Tell(unsigned* position) = 0;
  virtual BrmResult GetSize(unsigned* size) = 0;
  virtual BrmResult SetSize(unsigned size) = 0;
  virtual BrmResult Copy(IBrmStream* source) = 0;
};
