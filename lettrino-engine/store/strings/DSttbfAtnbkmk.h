// The comment-range table: entry i belongs to comment-range first position i, and its extra data
// carries the tag that ties it to a comment reference.
#pragma once

#include "lettrino-engine/store/strings/DSttbf.h"

namespace lettrino {

// The first 8 bytes of an entry's data.
struct wdATNBKMK {
  uint16_t first = 0;
  uint32_t tag = 0;
  uint16_t last = 0;
};

class DSttbfAtnbkmk : public DSttbf {
 public:
  static constexpr uint32_t kRecordSize = 8;
  // A Word document's entries: an empty string and 10 bytes of extra data.
  static constexpr uint32_t kWordExtraSize = 10;

  // The 8 bytes after entry i's count; wdmErrUnknown when the entry holds fewer.
  BrmResult GetAtnbkmk(uint32_t i, wdATNBKMK* out) const;
  // The index of the entry carrying tag, or 0x7FFE7FFE when none does.
  BrmResult FindTag(uint32_t tag, uint32_t* index) const;
  // Inserts an entry for the record as entry n: the 8 bytes, zero-filled to the table's extra size.
  BrmResult InsertAtnbkmk(uint32_t n, const wdATNBKMK& record, bool log);
};

}  // namespace lettrino
