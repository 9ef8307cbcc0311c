// Test support: byte strings written out by hand, and the bytes of a file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "lettrino-engine/model/DSelection.h"
#include "platform/core/VFile.h"

namespace lettrino::test {

using Bytes = std::vector<unsigned char>;

inline void PutU32(Bytes* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<unsigned char>(value >> shift));
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A change-log record: {start, text box, removed, added, flags word}.
inline Bytes LogRecord(unsigned start, unsigned textbox, unsigned removed, unsigned added, unsigned flags) {
  Bytes out;
  for (unsigned value : {start, textbox, removed, added}) PutU32(&out, value);
  out.push_back(static_cast<unsigned char>(flags));
  out.push_back(static_cast<unsigned char>(flags >> 8));
  return out;
}

// A selection-file record: {number, n, n pairs, n, number}.
inline Bytes SelectionRecord(uint32_t number, std::vector<DSelection> pairs) {
  Bytes out;
  PutU32(&out, number);
  PutU32(&out, static_cast<uint32_t>(pairs.size()));
  for (const DSelection& s : pairs) {
    PutU32(&out, s.start);
    PutU32(&out, s.end);
  }
  PutU32(&out, static_cast<uint32_t>(pairs.size()));
  PutU32(&out, number);
  return out;
}

// The whole file, read without moving its position; empty when it cannot be read.
inline Bytes FileContent(VFile* file) {
  unsigned size = 0;
  if (file == nullptr || file->FlushBuffer() != NO_ERROR || file->GetFileSize(&size) != NO_ERROR) return {};
  Bytes bytes(size);
  unsigned count = 0;
  if (size > 0 && file->ReadAt(0, size, bytes.data(), &count) != NO_ERROR) return {};
  return bytes;
}

}  // namespace lettrino::test
