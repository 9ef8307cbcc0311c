/*
 * Maps a revision author's name to an index, adding the name when no entry matches. The lookup
 * decodes each entry in turn and compares it unit by unit after case folding; a new name goes to
 * the end, so existing indexes stay valid.
 */
#include "lettrino-engine/store/strings/DSttbfRMark.h"

#include "lettrino-engine/store/strings/StringTableText.h"

namespace lettrino {

namespace {
// Case folding of the units the author names use: ASCII and Latin-1 letters.
char16_t FoldAuthorUnit(char16_t unit) {
  // 0xC9 becomes 0xE9. 0xD7 is the multiplication sign, which would otherwise turn into the
  // division sign at 0xF7.
  if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)) return unit + 0x20;
  return unit;
}

bool SameAuthor(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAuthorUnit(a[i]) != FoldAuthorUnit(b[i])) return false;
  return true;
}
}  // namespace

BrmResult DSttbfRMark::GetRMarkAuthor(uint32_t i, VString* name) const {
  if (name == nullptr) return generalErrInvalidParameter;
  std::vector<uint8_t> characters;
  BrmResult result = GetEntry(i, &characters, nullptr);
  if (result != NO_ERROR) return result;
  return StringTableSetUnits(StringTableDecode(characters, IsExtended()), name);
}

// While there is no table the name is encoded as extended, since that is the form created below.
BrmResult DSttbfRMark::SetRMarkAuthor(const VString& name, uint32_t* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  std::u16string wanted;
  BrmResult result = StringTableUnits(name, &wanted);
  if (result != NO_ERROR) return result;
  // Compared in the table's encoding, as the name would be stored.
  const std::u16string stored = StringTableDecode(StringTableEncode(wanted, IsExtended() || !HasTable()), IsExtended() || !HasTable());
  for (uint32_t i = 0; i < EntryCount(); ++i) {
    std::vector<uint8_t> characters;
    result = GetEntry(i, &characters, nullptr);
    if (result != NO_ERROR) return result;
    if (SameAuthor(StringTableDecode(characters, IsExtended()), stored)) {
      *index = i;
      return NO_ERROR;
    }
  }
  if (EntryCount() == 0 && !HasTable()) result = Create(true);
  if (result != NO_ERROR) return result;
  // Create can succeed without making a table, so its result alone is not enough.
  if (!HasTable()) return generalErrNotInitialized;
  std::vector<uint8_t> entry = StringTableEncode(wanted, IsExtended());
  entry.resize(entry.size() + GetExtraSize(), 0);
  // Taken before the insertion, which raises the count; the new entry's index is the old count.
  const uint32_t at = EntryCount();
  result = InsertEntry(at, static_cast<uint32_t>(entry.size()), entry.data(), false);
  if (result == NO_ERROR) *index = at;
  return result;
}

}  // namespace lettrino
