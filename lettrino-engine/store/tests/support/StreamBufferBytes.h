// Test support: every byte a stream buffer holds as it stands (bytes not yet written out included),
// for comparing a part's bytes before and after edits.
#pragma once

#include <string>

#include "package/stream/DStreamBuffer.h"

namespace lettrino::test {

// "" when there is no buffer or it cannot be read from its start.
inline std::string StreamBufferBytes(DStreamBuffer* buffer) {
  std::string out;
  if (buffer == nullptr || buffer->SetPosition(0, 0) != NO_ERROR) return out;
  char piece[4096];
  for (;;) {
    unsigned count = sizeof piece;
    if (buffer->ReadData(piece, &count) != NO_ERROR || count == 0) break;
    out.append(piece, count);
  }
  return out;
}

}  // namespace lettrino::test
