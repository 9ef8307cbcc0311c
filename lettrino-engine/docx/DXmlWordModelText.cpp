// The story switch and the text reads of a word package: story ranges, text, character kinds, what is
// displayed and what may be edited, and the pointers to the load's objects.
#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/docx-story/DXmlMainDocPart.h"
#include "lettrino-engine/docx-story/DXmlRefDocPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace xml_word_text {

// The flag of an editable range of the non-editable-range plex.
constexpr uint16_t kEditable = 1;

}  // namespace xml_word_text

using namespace xml_word_text;

// The switch outlasts the call: the story stays current, and later size queries, position
// conversions and reads of currentField work on it. The domain manager and currentField are
// changed together here so that both speak of the same story.
BrmResult DXmlWordModel::SetDataDomain(DomainType story) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr) return generalErrNotInitialized;
  if (story >= kDomainNone) return generalErrInvalidParameter;
  domains->SetCurrentDomain(story, nullptr);
  SetCurrentField(story);
  return NO_ERROR;
}

// currentField is a copy of a pointer in fields, so it has to be set again whenever the story
// changes or an entry of fields is replaced.
void DXmlWordModel::SetCurrentField(DomainType story) {
  switch (story) {
    case kDomainMain: currentField = fields[kFieldsMain]; break;
    case kDomainFootnote: currentField = fields[kFieldsFootnote]; break;
    case kDomainComment: currentField = fields[kFieldsComment]; break;
    case kDomainEndnote: currentField = fields[kFieldsEndnote]; break;
    case kDomainTextbox: currentField = fields[kFieldsTextbox]; break;
    default: break;
  }
}

// Text boxes take the default branch and are served by the main part. The result is null when the
// story's part is absent, so callers check it before use.
DXmlDomainPart* DXmlWordModel::GetDomainPart(DomainType story) const {
  switch (story) {
    case kDomainFootnote: return footnotesPart;
    case kDomainComment: return commentsPart;
    case kDomainEndnote: return endnotesPart;
    default: return mainPart;
  }
}

void DXmlWordModel::ClearDataCaches() {
  for (DXmlDomainPart* part : {static_cast<DXmlDomainPart*>(mainPart), static_cast<DXmlDomainPart*>(footnotesPart),
                               static_cast<DXmlDomainPart*>(endnotesPart), static_cast<DXmlDomainPart*>(commentsPart)})
    if (part != nullptr) part->ClearCache();
}

BrmResult DXmlWordModel::ClearCachesAfterUndo() {
  ClearDataCaches();
  return NO_ERROR;
}

// The size is read after the switch because GetDomainSize answers for the current story. The range
// is in story positions, so it starts at 0 and its end is the story's length.
BrmResult DXmlWordModel::GetDomainRange(DomainType story, unsigned* start, unsigned* end) {
  const BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = 0;
  if (end != nullptr) *end = GetDomainManager()->GetDomainSize();
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetText(DomainType story, unsigned start, unsigned count, VString* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  // Clearing first means that a failure, or a start at or past the story's end, leaves an empty
  // text and not the caller's old one.
  text->Clear();
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  const uint32_t storyEnd = GetDomainManager()->GetDomainSize();
  if (start >= storyEnd) return NO_ERROR;
  // Comparing with the remaining length avoids the overflow that start + count could have. In a
  // story of 100 characters, start 90 and count 50 give 10.
  if (count > storyEnd - start) count = storyEnd - start;
  if (count == 0) return NO_ERROR;
  uint32_t documentStart = 0;
  // Callers count from the story's start, while the part counts over the whole document.
  GetDomainManager()->DomainCP2DocumentCP(start, &documentStart);
  return part->GetText(documentStart, count, text);
}

BrmResult DXmlWordModel::PeekText(unsigned cp, unsigned short* character, bool documentPosition) {
  if (character == nullptr) return generalErrInvalidParameter;
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr) return generalErrNotInitialized;
  if (documentPosition) {
    // A document position first selects the story that holds it, and that story stays current
    // afterwards. cp is then rewritten as a story position, which GetText expects; without
    // documentPosition it is taken as one already.
    const BrmResult rc = SetDataDomain(domains->GetDomain(cp));
    if (rc != NO_ERROR) return rc;
    domains->DocumentCP2DomainCP(cp, &cp, false);
  }
  VString one;
  const BrmResult rc = GetText(domains->GetCurrentDomain(), cp, 1, &one);
  if (rc != NO_ERROR) return rc;
  // GetText reports success with no characters for a position past the end, so the empty result is
  // what tells that case apart.
  if (one.GetNumChars() == 0) return wdmErrOffsetOutsideDomain;
  *character = one.GetUCharAt(0);
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetCharType(DomainType story, unsigned cp, DCharType* type, unsigned* breakBits) {
  if (type == nullptr) return generalErrInvalidParameter;
  *type = kCharNothing;
  if (breakBits != nullptr) *breakBits = 0;
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  // A position at or past the end is an error here, where GetText would return an empty text; type
  // and breakBits keep the neutral values set above.
  if (cp >= GetDomainManager()->GetDomainSize()) return wdmErrOffsetOutsideDomain;
  uint32_t documentCp = 0;
  GetDomainManager()->DomainCP2DocumentCP(cp, &documentCp);
  uint32_t kind = 0, bits = 0;
  rc = part->GetCharType(documentCp, &kind, &bits);
  if (rc != NO_ERROR) return rc;
  *type = static_cast<DCharType>(kind);
  if (breakBits != nullptr) *breakBits = bits;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetDisplayableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                             bool* displayable, unsigned* kind) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  DDomainManager* domains = GetDomainManager();
  const uint32_t storyEnd = domains->GetDomainSize();
  // The position just after the last character is accepted. It skips the lookup below and gives
  // the one-position range from cp to cp + 1, not displayable and with no reasons.
  if (cp > storyEnd) return wdmErrOffsetOutsideDomain;
  uint32_t first = cp, last = cp + 1, reasons = 0;
  bool shown = false;
  if (cp < storyEnd) {
    uint32_t documentCp = 0;
    domains->DomainCP2DocumentCP(cp, &documentCp);
    // currentField belongs to this story because SetDataDomain has just set it. The range comes
    // back in document positions.
    rc = part->GetDisplayableRange(documentCp, currentField, commentReferences, trackDeletions, showTrackDeletions,
                                   &first, &last, &shown, &reasons);
    if (rc != NO_ERROR) return rc;
    // Clipping works on document positions, so it has to come before the two conversions to story
    // positions.
    domains->RestrictRangeToDomain(&first, &last);
    domains->DocumentCP2DomainCP(first, &first, false);
    domains->DocumentCP2DomainCP(last, &last, false);
    // The range is widened to hold cp, so a caller that steps from one end to the next moves
    // forward each time. With cp 40 and a last of 40, last becomes 41.
    if (first > cp) first = cp;
    if (last <= cp) last = cp + 1;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  if (displayable != nullptr) *displayable = shown;
  if (kind != nullptr) *kind = reasons;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetCharacterRun(DomainType story, unsigned cp, DRange* run) {
  if (run == nullptr) return generalErrInvalidParameter;
  unsigned first = 0, end = 0;
  // A run is the displayable range around cp, whether or not it is shown; run is written only on
  // success.
  const BrmResult rc = GetDisplayableRange(story, cp, &first, &end, nullptr, nullptr);
  if (rc != NO_ERROR) return rc;
  *run = DRange{first, end};
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                          bool* editable) {
  const BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DDomainManager* domains = GetDomainManager();
  const uint32_t storyEnd = domains->GetDomainSize();
  // Positions at or past the end share one answer and are not an error: in a story of 100
  // characters, cp 100 and cp 250 both give 100 to 101, not editable.
  if (cp >= storyEnd) {
    if (start != nullptr) *start = storyEnd;
    if (end != nullptr) *end = storyEnd + 1;
    if (editable != nullptr) *editable = false;
    return NO_ERROR;
  }
  uint32_t documentCp = 0, first = 0, last = 0;
  domains->DomainCP2DocumentCP(cp, &documentCp);
  uint16_t flag = kEditable;
  // With no table, no entry at this position or an entry flagged editable, nothing locks the text,
  // and what is displayable counts as editable. Only an entry with another flag goes on to the
  // lines below.
  if (editableRanges == nullptr || editableRanges->GetRangeByOffset(documentCp, &first, &last, &flag) != NO_ERROR ||
      flag == kEditable)
    return GetDisplayableRange(story, cp, start, end, editable, nullptr);
  domains->RestrictRangeToDomain(&first, &last);
  domains->DocumentCP2DomainCP(first, &first, false);
  domains->DocumentCP2DomainCP(last, &last, false);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  if (editable != nullptr) *editable = false;
  return NO_ERROR;
}

// Document positions of the current story in and out; a note or comment gives the range of its text.
BrmResult DXmlWordModel::GetSubdocEntryRange(unsigned cp, unsigned* start, unsigned* end) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr || fib == nullptr) return generalErrNotInitialized;
  const DomainType story = domains->GetCurrentDomain();
  uint32_t storyStart = 0, first = 0, last = 0;
  // Story position 0 converted to a document position is the offset between the two countings,
  // used below in both directions.
  domains->DomainCP2DocumentCP(0, &storyStart);
  BrmResult rc = NO_ERROR;
  switch (story) {
    case kDomainMain:
      first = 0;
      last = static_cast<uint32_t>(fib->GetMainTextCount());
      break;
    case kDomainFootnote:
    case kDomainComment:
    case kDomainEndnote:
    case kDomainTextbox: {
      const DRangePlex* texts = story == kDomainFootnote  ? footnoteTexts
                                : story == kDomainComment ? commentTexts
                                : story == kDomainEndnote ? endnoteTexts
                                                          : textboxTexts;
      if (texts == nullptr) return generalErrNotInitialized;
      // The text tables count from the story's start, so cp must lie in the current story or the
      // subtraction wraps. With a story start of 500, cp 512 is looked up as 12, and an entry from
      // 10 to 20 is returned as 510 to 520.
      rc = texts->GetRangeByOffset(cp - storyStart, &first, &last, nullptr);
      first += storyStart;
      last += storyStart;
      break;
    }
    default:
      return NO_ERROR;
  }
  // The offsets were added even when the lookup failed; this check keeps such values from reaching
  // the caller.
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetFibTotalTextCount(unsigned* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = 0;
  if (fib == nullptr) return generalErrNULLPointer;
  *count = static_cast<unsigned>(fib->GetTotalTextCount());
  return NO_ERROR;
}

// This and the pointer getters below hand out the model's own pointer as it stands. It may be null
// although the result is NO_ERROR, so the caller checks the pointer too.
BrmResult DXmlWordModel::GetWordStatePointer(DWordState** state) {
  if (state == nullptr) return generalErrInvalidParameter;
  *state = wordState;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetDataMessengerPointer(DDataMessenger** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = messenger;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetFibPointer(IFib** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = fib;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetLvcPointer(DLvc** lvc) {
  if (lvc == nullptr) return generalErrInvalidParameter;
  *lvc = paragraphCache;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetBookmarkManagerPointer(DBkmkMgr** manager) {
  if (manager == nullptr) return generalErrInvalidParameter;
  *manager = bookmarks;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetRevisionObjects(DTrackChangePlex** insertions, DTrackChangePlex** deletions,
                                            DSttbfRMark** authorTable) {
  if (insertions != nullptr) *insertions = trackInsertions;
  if (deletions != nullptr) *deletions = trackDeletions;
  if (authorTable != nullptr) *authorTable = authors;
  return NO_ERROR;
}

// The story is looked up without making it current, so currentField stays as it was. A story with
// no field table listed here gives null and still NO_ERROR.
BrmResult DXmlWordModel::GetFieldPlex(DomainType story, DPointPlex** plex) {
  if (plex == nullptr) return generalErrInvalidParameter;
  switch (story) {
    case kDomainMain: *plex = fields[kFieldsMain]; break;
    case kDomainFootnote: *plex = fields[kFieldsFootnote]; break;
    case kDomainComment: *plex = fields[kFieldsComment]; break;
    case kDomainEndnote: *plex = fields[kFieldsEndnote]; break;
    case kDomainTextbox: *plex = fields[kFieldsTextbox]; break;
    default: *plex = nullptr; break;
  }
  return NO_ERROR;
}

}  // namespace lettrino
