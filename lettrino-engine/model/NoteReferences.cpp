/*
 * Translates between a note's reference mark and its text by way of a shared index: one plex is
 * searched by position for the index, and the other is read at it. Outputs of the range and
 * reference queries are written only on success.
 */
#include "lettrino-engine/model/NoteReferences.h"

#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace note_references {
// A reference record holds at most nine characters of initials.
constexpr uint16_t kMaxInitials = 9;
}  // namespace note_references

BrmResult NoteIndexAt(const NotePlexes& notes, const DDomainManager& domains, bool inNoteStory, uint32_t cp,
                      uint32_t* index) {
  if (notes.references == nullptr || notes.texts == nullptr) return generalErrNotInitialized;
  if (inNoteStory) return notes.texts->GetRangeIndex(cp, index);
  uint32_t documentCp = 0;
  // The reference plex is searched by document position, so the story position must be converted
  // first.
  domains.DomainCP2DocumentCP(cp, &documentCp);
  bool found = false;
  const BrmResult rc = notes.references->GetPointIndex(documentCp, &found, index);
  // A search that succeeds without a mark exactly at cp becomes an error, so index is not used by
  // mistake.
  return rc == NO_ERROR && !found ? wdmErrEntryIndexOutOfRange : rc;
}

BrmResult NoteRangeAt(const NotePlexes& notes, const DDomainManager& domains, uint32_t cp, unsigned* start,
                      unsigned* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0, first = 0, last = 0;
  BrmResult rc = NoteIndexAt(notes, domains, false, cp, &index);
  // texts can be used without a check here, because NoteIndexAt has already failed if it was null.
  if (rc == NO_ERROR) rc = notes.texts->GetRangeByIndex(index, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  *start = first;
  *end = last;
  return NO_ERROR;
}

BrmResult NoteReferenceAt(const NotePlexes& notes, uint32_t cp, unsigned* reference) {
  if (reference == nullptr) return generalErrInvalidParameter;
  if (notes.references == nullptr || notes.texts == nullptr) return generalErrNotInitialized;
  uint32_t index = 0, referenceCp = 0;
  BrmResult rc = notes.texts->GetRangeIndex(cp, &index);
  // The text plex ends with a range no reference owns.
  if (rc == NO_ERROR && index >= notes.references->GetCount()) rc = wdmErrEntryIndexOutOfRange;
  if (rc == NO_ERROR) rc = notes.references->GetPointByIndex(index, &referenceCp, nullptr);
  if (rc != NO_ERROR) return rc;
  *reference = referenceCp;
  return NO_ERROR;
}

// A count beyond the record's nine characters is cut.
BrmResult CommentInitialsText(const DPointPlex& references, uint32_t index, VString* text) {
  using note_references::kMaxInitials;
  if (text == nullptr) return generalErrInvalidParameter;
  if (index >= references.GetCount()) return wdmErrEntryIndexOutOfRange;
  wdATRD reference;
  const BrmResult rc = references.GetPointByIndex(index, nullptr, &reference);
  if (rc != NO_ERROR) return rc;
  // initials[0] is the length and the characters start at initials[1]; a stored length of 12 is
  // cut to 9.
  const uint16_t count = reference.initials[0] < kMaxInitials ? reference.initials[0] : kMaxInitials;
  // Three extra units hold the two brackets and the terminating zero: with 9 initials, the closing
  // bracket is units[10] and units[11] stays 0.
  unsigned short units[kMaxInitials + 3] = {};
  units[0] = '[';
  for (uint16_t i = 0; i < count; ++i) units[1 + i] = reference.initials[1 + i];
  units[1 + count] = ']';
  return text->Copy(units, VString::kEncodingUTF16LE);
}

}  // namespace lettrino
