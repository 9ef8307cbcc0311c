// A byte stream over a window [start, end) of an open compound-file stream handle.
#pragma once

#include "platform/core/IBrmStream.h"

struct DHandleStruct;

class IBrmOleStreamStream : public IBrmStream {
 public:
  // end 0xFFFFFFFF means the stream's end.
  virtual BrmResult Init(DHandleStruct* stream, unsigned int start, unsigned int end) = 0;
};
