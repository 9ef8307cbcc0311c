// The section descriptors: one range of main-document positions per section, with the position of
// the section's property exceptions (SEPX: a 16-bit size and that many grpprl bytes) in the main stream.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DRangePlex.h"

namespace lettrino {

class DStream;
struct DataLoadParams;

// A section descriptor in memory.
struct wdSED {
  uint16_t fn = 0;
  uint16_t reserved1 = 0;
  uint32_t fcSepx = 0;  // 0xFFFFFFFF: no property exceptions
  uint16_t fnMpr = 0;
  uint16_t reserved2 = 0;
  uint32_t fcMpr = 0;
};
static_assert(sizeof(wdSED) == 16, "the plex's memory form of a section descriptor");

class DSed : public DRangePlex {
 public:
  static constexpr uint32_t kDataKind = 6;
  static constexpr uint32_t kNoSepx = 0xFFFFFFFFu;
  // The largest grpprl a section's property exceptions may hold.
  static constexpr uint32_t kMaxSepxSize = 704;

  BrmResult Load(const DataLoadParams* params, DStream* mainStream);

  // Reads the grpprl stored at fc of the main stream: its size and bytes into buffer, which holds
  // capacity bytes. A size past the buffer or bytes past the stream: wdmErrUnknown, nothing copied.
  BrmResult GetGrpprlByOffset(uint32_t fc, uint16_t* size, uint8_t* buffer, uint32_t capacity) const;
  // The section's descriptor and its range of main-document positions.
  BrmResult GetSection(uint32_t index, uint32_t* first, uint32_t* end, wdSED* sed) const;

 private:
  using DRangePlex::Load;
  DStream* main = nullptr;
};

}  // namespace lettrino
