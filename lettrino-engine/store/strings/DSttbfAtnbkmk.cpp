/*
 * Stores an 8-byte record in each entry of a string table and finds entries by the record's tag.
 * Reading and writing both treat an entry's characters and extra data as one run of bytes, so the
 * record may lie in either part.
 */
#include "lettrino-engine/store/strings/DSttbfAtnbkmk.h"

#include "platform/core/DByteView.h"

namespace lettrino {

BrmResult DSttbfAtnbkmk::GetAtnbkmk(uint32_t i, wdATNBKMK* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  std::vector<uint8_t> characters;
  std::vector<uint8_t> extra;
  BrmResult result = GetEntry(i, &characters, &extra);
  if (result != NO_ERROR) return result;
  // With an empty string and 10 extra bytes the record comes from the extra data; with four UTF-16
  // characters and no extra data it comes from the characters.
  characters.insert(characters.end(), extra.begin(), extra.end());
  if (characters.size() < kRecordSize) return wdmErrUnknown;
  const DByteView view(characters.data(), characters.size());
  out->first = view.U16(0);
  out->tag = view.U32(2);
  out->last = view.U16(6);
  return NO_ERROR;
}

BrmResult DSttbfAtnbkmk::FindTag(uint32_t tag, uint32_t* index) const {
  if (index == nullptr) return generalErrInvalidParameter;
  *index = kPlaceholder;
  for (uint32_t i = 0; i < EntryCount(); ++i) {
    wdATNBKMK record;
    BrmResult result = GetAtnbkmk(i, &record);
    if (result != NO_ERROR) return result;
    if (record.tag == tag) {
      *index = i;
      return NO_ERROR;
    }
  }
  // Absence is not an error, so callers must compare the index with kPlaceholder.
  return NO_ERROR;
}

BrmResult DSttbfAtnbkmk::InsertAtnbkmk(uint32_t n, const wdATNBKMK& record, bool log) {
  // Without extra data the record is the entry's four characters.
  const uint32_t size = GetExtraSize() >= kRecordSize ? GetExtraSize() : kRecordSize;
  std::vector<uint8_t> data(size, 0);
  DByteWriter writer(data.data(), data.size());
  writer.Put16(0, record.first);
  writer.Put32(2, record.tag);
  writer.Put16(6, record.last);
  return InsertEntry(n, size, data.data(), log);
}

}  // namespace lettrino
