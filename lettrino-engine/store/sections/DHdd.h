// The header story's ranges, six stories per section block: block s holds entries 6s to 6s + 5.
// A range as reported leaves out its closing mark.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DRangePlex.h"

namespace lettrino {

struct DataLoadParams;

class DHdd : public DRangePlex {
 public:
  static constexpr uint32_t kDataKind = 11;
  static constexpr uint32_t kStoriesPerSection = 6;

  BrmResult Load(const DataLoadParams* params) { return Load(params, kDataKind); }
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;

  // True when block has header stories of its own in the plex.
  bool CheckSectionForData(uint32_t block) const;
  // The number of section blocks the plex describes (0 for an empty plex).
  uint32_t ComputeNumSections();
  uint32_t GetNumSections() const { return sections; }
  // The six entries of block: their indexes, the start of the first and the end of the last, as stored.
  BrmResult GetRangeForSection(uint32_t block, uint32_t* firstIndex, uint32_t* lastIndex, uint32_t* firstCp,
                               uint32_t* lastCp) const;

  // As the range plex, a non-empty range one character shorter (its closing mark left out).
  BrmResult GetRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end, void* entry) const override;
  // The range as stored.
  BrmResult GetUnmodifiedRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end) const;

 private:
  uint32_t sections = 0;
};

}  // namespace lettrino
