// Replace and replace-all in the word model: a selection holding the find text is replaced by the
// replacement and the search goes on after it. Replace-all links every replacement into one undo
// step and gives the user's selection back on its own text afterwards.
#include <algorithm>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/MaintainedSelection.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace find_replace {

bool IsLaterPhase(uint32_t phase) {
  return phase == FindReplaceState::kToDocumentEnd || phase == FindReplaceState::kToAnchor;
}

// Text without the characters below a space (marks of paragraphs, cells, fields, notes and pictures,
// breaks), whose replacement changes nothing around it.
bool IsPlainText(const VString& text) {
  for (unsigned i = 0; i < text.GetNumChars(); ++i)
    if (text.GetUCharAt(i) < 0x20) return false;
  return true;
}

}  // namespace find_replace

// Positions of the running search at or after a replaced range's end move with the text.
void DWordModelBase::ShiftFindRange(uint32_t matchEnd, int32_t delta) {
  for (uint32_t* position : {&find.searchEnd, &find.chunkEnd, &find.anchor})
    if (*position >= matchEnd) *position = static_cast<uint32_t>(static_cast<int64_t>(*position) + delta);
}

// The selection's range of its story replaced by the replacement text: a step of its own, or in
// replace-all a record linked into the running step. The replaced text is selected afterwards.
BrmResult DWordModelBase::ReplaceSelection(DomainType story, DSelection selection) {
  const uint32_t replaceLength = find.replaceText.GetNumChars();
  const uint32_t storyStart = domainManager->StoryStart(story);
  DSelection storyRange = selection;
  DSelection document{storyStart + selection.start, storyStart + selection.end};
  const DSelection replaced{selection.start, selection.start + replaceLength};
  const VString* text = replaceLength > 0 ? &find.replaceText : nullptr;
  const bool replaceAll = (find.options & FindReplaceState::kReplaceAllMode) != 0;
  const DRange match{document.start, document.end};
  uint32_t totalBefore = 0;
  if (GetFibTotalTextCount(&totalBefore) != NO_ERROR) find.carry = FindReplaceState::Carry::kNone;
  BrmResult rc = replaceAll ? LinkChange(kChangeReplace) : StartLinkedChange(kChangeText, true);
  if (rc == NO_ERROR) rc = EditText(&document, &storyRange, text, dataChangeMessage, 0);
  if (rc != NO_ERROR) {
    find.carry = FindReplaceState::Carry::kNone;
    if (!replaceAll) ConditionallyEndLinkedChange();
    return rc;
  }
  ShiftFindRange(storyStart + selection.end,
                 static_cast<int32_t>(replaceLength) - static_cast<int32_t>(selection.end - selection.start));
  CarryMatchedBuffer(match, totalBefore);
  if (!replaceAll) {
    rc = SetSelectionInternal(1, &replaced, false);
    const BrmResult ended = ConditionallyEndLinkedChange();
    if (rc == NO_ERROR) rc = ended;
    return rc != NO_ERROR ? rc : BroadcastDataChange();
  }
  dataChangeMessage->SetKind(kChangeReplace);
  rc = SetSelectionInternal(0, nullptr, false);
  if (rc == NO_ERROR) rc = BroadcastDataChange();
  return rc != NO_ERROR ? rc : SetSelectionInternal(1, &replaced, false);
}

// After replace-all replaced the match it found last: the match's buffer goes on after the
// replacement, when the replaced range was the match alone, neither holds marks or breaks, and the
// document changed by the difference of the lengths alone (no revision kept the text).
void DWordModelBase::CarryMatchedBuffer(DRange match, uint32_t totalBefore) {
  const bool matched = find.carry == FindReplaceState::Carry::kMatched;
  find.carry = FindReplaceState::Carry::kNone;
  const uint32_t n = find.findText.GetNumChars();
  const uint32_t replaceLength = find.replaceText.GetNumChars();
  if (!matched || find.carriedMatch.start != match.start || find.carriedMatch.end != match.end ||
      match.end - match.start != n || !find_replace::IsPlainText(find.findText) ||
      !find_replace::IsPlainText(find.replaceText)) {
    return;
  }
  uint32_t totalAfter = 0;
  const int64_t delta = int64_t{replaceLength} - n;
  if (GetFibTotalTextCount(&totalAfter) != NO_ERROR || int64_t{totalAfter} - totalBefore != delta) return;
  if (!find.carried.KeepAfter(find.carriedOffset + n, match.end, delta)) return;
  find.carriedFrom = match.start + replaceLength;
  find.carry = FindReplaceState::Carry::kCarried;
}

// Replaces the selection when it holds exactly the find text, then searches on after the
// replacement; anything else is searched from.
BrmResult DWordModelBase::InternalReplace(IFindCallback* callback, unsigned* status) {
  *status = FindReplaceState::kNotYet;
  BrmResult rc = NO_ERROR;
  if (find.phase == FindReplaceState::kIdle && (rc = SetParametersForInitialFind(nullptr)) != NO_ERROR) return rc;
  DomainType story = kDomainMain;
  DSelection selection{};
  if ((rc = FirstSelection(&story, &selection)) != NO_ERROR) return rc;
  const uint32_t n = find.findText.GetNumChars();
  const uint32_t storyStart = domainManager->StoryStart(story);
  bool equal = false;
  if (n > 0 && selection.end - selection.start == n) {
    // Replace-all's selection is the match it found last, read already: it is not read again.
    equal = find.carry == FindReplaceState::Carry::kMatched && find.carried.story == story &&
            find.carriedMatch.start == storyStart + selection.start &&
            find.carriedMatch.end == storyStart + selection.end;
  }
  if (!equal && n > 0 && selection.end - selection.start == n) {
    VString text;
    rc = GetText(story, selection.start, n, &text);
    if (rc == NO_ERROR && text.GetNumChars() > 0) rc = text.Convert(VString::kEncodingUTF16LE);
    if (rc != NO_ERROR) return rc;
    equal = text.IsEqual(find.findText, (find.options & FindReplaceState::kMatchCase) != 0);
  }
  if (!equal) return InternalFind(callback, status);
  if ((rc = ReplaceSelection(story, selection)) != NO_ERROR) return rc;
  ++find.replacementCount;
  find.searchPosition = storyStart + selection.start + find.replaceText.GetNumChars();
  return InternalFind(callback, status);
}

BrmResult DWordModelBase::InternalReplaceAll(IFindCallback* callback, unsigned* status) {
  const uint32_t options = find.options;
  find.options |= FindReplaceState::kReplaceAllMode;
  MaintainedSelection kept;
  BrmResult rc = CreateMaintainedSelection(&kept.copy, &kept.count, &kept.story);
  const auto delta = static_cast<int32_t>(find.replaceText.GetNumChars()) -
                     static_cast<int32_t>(find.findText.GetNumChars());
  while (rc == NO_ERROR) {
    const uint32_t before = find.replacementCount;
    DomainType story = kDomainMain;
    DSelection selection{};
    rc = FirstSelection(&story, &selection);
    if (rc == NO_ERROR) rc = InternalReplace(callback, status);
    if (rc == NO_ERROR && find.replacementCount > before && delta != 0)
      UpdateMaintainedSelection(kept.copy, kept.count, kept.story, selection.end, story, delta);
    if (*status != FindReplaceState::kFound) break;
  }
  // Later finds select with a broadcast again, and read their text afresh.
  find.options = options | (find.options & ~FindReplaceState::kReplaceAllMode);
  find.carry = FindReplaceState::Carry::kNone;
  if (rc != NO_ERROR || kept.copy == nullptr || kept.count == 0 || kept.story >= kDomainNone) return rc;
  rc = SetDataDomain(kept.story);
  return rc != NO_ERROR ? rc : SetSelection(kept.story, kept.count, kept.copy, kSelectionSourceModel, false, kNoLimit,
                                            kNoLimit);
}

// Both replace-all forms: a call continues a replace-all that stopped for a question, or starts one
// from the selection, and the count runs on until the replace-all completes.
BrmResult DWordModelBase::FindReplaceAll(IFindCallback* callback, bool direct, unsigned* status, unsigned* count) {
  *status = FindReplaceState::kComplete;
  if (find.findText.GetNumChars() == 0) {
    *count = find.replacementCount;
    if (!find.replaceAllInProgress) find.replacementCount = 0;
    return NO_ERROR;
  }
  DomainType story = kDomainMain;
  DSelection selection{};
  BrmResult rc = FirstSelection(&story, &selection);
  if (rc != NO_ERROR) return rc;
  if (!find.replaceAllInProgress) rc = ConditionallyEndLinkedChange();
  if (rc != NO_ERROR) return rc;
  const bool continued = find.replaceAllInProgress &&
                         (find_replace::IsLaterPhase(find.nextPhase) || (!direct && find.budgetReached));
  rc = continued ? SetParametersForContinuedFind() : SetParametersForInitialFind(nullptr);
  if (rc == NO_ERROR) rc = InternalReplaceAll(callback, status);
  const bool asking = *status == FindReplaceState::kSelectionEnd || *status == FindReplaceState::kDocumentEnd ||
                      (!direct && *status == FindReplaceState::kNotYet);
  find.replaceAllInProgress = rc == NO_ERROR && asking;
  if (!find.replaceAllInProgress) {
    const BrmResult ended = ConditionallyEndLinkedChange();
    if (rc == NO_ERROR) rc = ended;
  }
  if (direct && *status == FindReplaceState::kComplete) *status = FindReplaceState::kNotYet;
  *count = find.replacementCount;
  if (!find.replaceAllInProgress) find.replacementCount = 0;
  return rc;
}

BrmResult DWordModelBase::Replace(unsigned* status) {
  if (status == nullptr) return generalErrNULLPointer;
  *status = FindReplaceState::kComplete;
  find.replaceAllInProgress = false;
  if (find.findText.GetNumChars() == 0) return NO_ERROR;
  DomainType story = kDomainMain;
  DSelection selection{};
  BrmResult rc = FirstSelection(&story, &selection);
  if (rc == NO_ERROR && (find_replace::IsLaterPhase(find.nextPhase) || find.budgetReached))
    rc = SetParametersForContinuedFind();
  return rc != NO_ERROR ? rc : InternalReplace(nullptr, status);
}

BrmResult DWordModelBase::ReplaceAll(unsigned* status, unsigned* count) {
  if (status == nullptr || count == nullptr) return generalErrNULLPointer;
  return FindReplaceAll(nullptr, false, status, count);
}

BrmResult DWordModelBase::Replace(const VString& findText, VString& replaceText, unsigned flags,
                                  IFindCallback* callback, unsigned* status) {
  if (status == nullptr) return generalErrNULLPointer;
  *status = FindReplaceState::kComplete;
  find.replaceAllInProgress = false;
  find.options = flags;
  find.procedureFlags = FindReplaceState::kStopAtSelectionEnd | FindReplaceState::kStopAtDocumentEnd;
  BrmResult rc = SetFindReplaceParameters(&findText, &replaceText, flags);
  if (rc != NO_ERROR || find.findText.GetNumChars() == 0) return rc;
  DomainType story = kDomainMain;
  DSelection selection{};
  rc = FirstSelection(&story, &selection);
  if (rc == NO_ERROR && find_replace::IsLaterPhase(find.nextPhase)) rc = SetParametersForContinuedFind();
  if (rc == NO_ERROR) rc = InternalReplace(callback, status);
  if (*status == FindReplaceState::kComplete) *status = FindReplaceState::kNotYet;
  return rc;
}

BrmResult DWordModelBase::ReplaceAll(const VString& findText, VString& replaceText, unsigned flags,
                                     IFindCallback* callback, unsigned* count, unsigned* status) {
  if (status == nullptr || count == nullptr) return generalErrNULLPointer;
  const bool inProgress = find.replaceAllInProgress;
  const BrmResult rc = SetFindReplaceParameters(&findText, &replaceText, flags);
  if (rc != NO_ERROR) return rc;
  find.replaceAllInProgress = inProgress;
  return FindReplaceAll(callback, true, status, count);
}

}  // namespace lettrino
