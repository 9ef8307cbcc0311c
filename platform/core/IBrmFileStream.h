// A shift stream bound to a window [start, end) of a file.
#pragma once

#include "platform/core/IBrmShiftStream.h"

class VFile;

class IBrmFileStream : public IBrmShiftStream {
 public:
  ~IBrmFileStream() override;
  // The whole file, readable and writable. With ownCopy the stream works on a file object of its
  // own over the same path.
  virtual BrmResult InitWritable(VFile* file, bool ownCopy) = 0;
  // A read-only window; an end of 0xFFFFFFFF means the end of the file.
  virtual BrmResult InitReadOnly(VFile* file, unsigned start, unsigned end, bool ownCopy) = 0;
  // Moves the window of a read-only stream.
  virtual BrmResult SetOffsets(unsigned start, unsigned end) = 0;
};
