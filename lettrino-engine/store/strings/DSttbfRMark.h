// The revision-author table: authors are found by name without regard to case and added when new.
#pragma once

#include "lettrino-engine/store/strings/DSttbf.h"

class VString;

namespace lettrino {

class DSttbfRMark : public DSttbf {
 public:
  BrmResult GetRMarkAuthor(uint32_t i, VString* name) const;
  // The index of the first author equal to the name (same length, case ignored); a new name is
  // appended, not logged (an extended table is created first when there is none).
  BrmResult SetRMarkAuthor(const VString& name, uint32_t* index);
};

}  // namespace lettrino
