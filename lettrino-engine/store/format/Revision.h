// One tracked change as the view and the C interface see it.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"

namespace lettrino {

struct Revision {
  // Widened: the range grew to editable boundaries; widened field: it then covers exactly one field.
  enum Kind : uint32_t { kNone = 0, kDeletion = 1, kInsertion = 2, kWidenedField = 6, kWidened = 7 };

  int32_t authorIndex = -1;  // into the revision-author table, -1 none
  VString authorName;
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t kind = kNone;
  uint8_t minute = 0;
  uint8_t hour = 0;
  uint8_t day = 0;
  uint8_t month = 0;
  uint16_t year = 0;

  // Unpacks a stored date-and-time word.
  void SetDate(uint32_t dttm);
};

BrmResult CopyRevision(const Revision& source, Revision* destination);
BrmResult ClearRevision(Revision* revision);

}  // namespace lettrino
