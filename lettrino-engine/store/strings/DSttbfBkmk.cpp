/*
 * Reads, finds and adds bookmark names on top of the general string table. Names are turned into
 * UTF-16 units for comparison and into the table's own form for storage, and each change to the
 * entries raises a flag in the data-change message.
 */
#include "lettrino-engine/store/strings/DSttbfBkmk.h"

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/strings/StringTableText.h"

namespace lettrino {

BrmResult DSttbfBkmk::GetBookmarkName(uint32_t i, VString* name) const {
  if (name == nullptr) return generalErrInvalidParameter;
  std::vector<uint8_t> characters;
  BrmResult result = GetEntry(i, &characters, nullptr);
  if (result != NO_ERROR) return result;
  return StringTableSetUnits(StringTableDecode(characters, IsExtended()), name);
}

// A linear search; the index is written only on a match.
BrmResult DSttbfBkmk::GetBookmarkIndexByName(const VString& name, uint32_t* index) const {
  if (index == nullptr) return generalErrInvalidParameter;
  std::u16string wanted;
  BrmResult result = StringTableUnits(name, &wanted);
  if (result != NO_ERROR) return result;
  for (uint32_t i = 0; i < EntryCount(); ++i) {
    std::vector<uint8_t> characters;
    result = GetEntry(i, &characters, nullptr);
    if (result != NO_ERROR) return result;
    if (StringTableDecode(characters, IsExtended()) == wanted) {
      *index = i;
      return NO_ERROR;
    }
  }
  return wdmErrBookmarkNameNotFound;
}

BrmResult DSttbfBkmk::InsertEntry(uint32_t n, const VString& name, bool log) {
  std::u16string units;
  BrmResult result = StringTableUnits(name, &units);
  if (result != NO_ERROR) return result;
  // The limit counts UTF-16 units, so a character stored as a surrogate pair uses two of the 40.
  if (units.size() > kMaxNameLength) return generalErrInvalidParameter;
  std::vector<uint8_t> stored = StringTableEncode(units, IsExtended());
  // The base class takes the last GetExtraSize() bytes as extra data; without this padding it
  // would cut into the name.
  stored.resize(stored.size() + GetExtraSize(), 0);
  return DSttbf::InsertEntry(n, static_cast<uint32_t>(stored.size()), stored.data(), log);
}

// The base class calls this from its offset functions, so edits made by offset raise the flag too.
void DSttbfBkmk::EntriesChanged() {
  const DataLoadParams* params = GetParams();
  if (params != nullptr && params->dataChangeMessage != nullptr)
    params->dataChangeMessage->AddFlags(DDataChangeMessage::kBookmarksChanged);
}

}  // namespace lettrino
