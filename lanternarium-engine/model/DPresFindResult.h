// The last hit of a find in a presentation: where it is and how long, reference counted.
#pragma once

#include <cstdint>

namespace lanternarium {

class DPresFindResult {
 public:
  static constexpr uint32_t kViewNone = 3;
  static constexpr uint32_t kNotesBlock = 0x8000;

  void AddRef() { ++references; }
  void Release() {
    if (--references == 0) delete this;
  }
  // No hit: view kind none, everything else 0.
  void Reset() {
    viewKind = kViewNone;
    slide = 0;
    block = 0;
    start = 0;
    length = 0;
    found = false;
  }

  uint32_t viewKind = kViewNone;  // 0 slide, 1 outline, 2 notes, 3 none
  uint32_t slide = 0;
  uint32_t block = 0;  // kNotesBlock for a hit in the notes
  uint32_t start = 0;  // first character inside the block (wide: blocks may pass 65535 characters)
  uint32_t length = 0;
  bool found = false;

 private:
  ~DPresFindResult() = default;
  int references = 1;
};

}  // namespace lanternarium
