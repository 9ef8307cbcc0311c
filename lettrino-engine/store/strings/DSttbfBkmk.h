// The bookmark name table: entry i names bookmark i. Names compare by their UTF-16 units, case and
// all; every insertion or removal tells the views (through the model's data-change message) that
// the bookmarks changed.
#pragma once

#include "lettrino-engine/store/strings/DSttbf.h"

class VString;

namespace lettrino {

class DSttbfBkmk : public DSttbf {
 public:
  // Names longer than this are refused when added.
  static constexpr uint32_t kMaxNameLength = 40;

  // Entry i's name, UTF-16 in the extended form and Windows-1252 in the 8-bit form.
  BrmResult GetBookmarkName(uint32_t i, VString* name) const;
  // The first entry equal to the name; wdmErrBookmarkNameNotFound when there is none.
  BrmResult GetBookmarkIndexByName(const VString& name, uint32_t* index) const;
  // Inserts the name as entry n; a name longer than 40 characters gives generalErrInvalidParameter.
  BrmResult InsertEntry(uint32_t n, const VString& name, bool log);
  using DSttbf::InsertEntry;

 protected:
  void EntriesChanged() override;
};

}  // namespace lettrino
