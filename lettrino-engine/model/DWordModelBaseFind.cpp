// Find in the word model: the find cycle's parameters, the range a search covers in each phase, the
// search buffer of editable text read run by run, and the search itself, chunk by chunk, story after
// story in document order, with the phase that follows when a range is used up.
#include <algorithm>
#include <string>
#include <vector>

#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/IFindCallback.h"
#include "lettrino-engine/model/WordCharacters.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace find_search {

constexpr uint32_t kChunk = 10240;         // characters searched per step
constexpr uint32_t kRunLimit = 511;        // characters one run gives a step
constexpr uint32_t kFirstFill = 512;       // characters read before a chunk is first searched
constexpr uint32_t kSingleWordLimit = 512; // a longer selection is searched within, never searched for
// A character U+0000 would end the search text early: the buffer holds this instead, which no find
// text contains.
constexpr char16_t kNulStandIn = 0xFFFF;
// The display's reasons for a field's code and marks, and for its result.
constexpr unsigned kFieldReasons = 0x1 | 0x2;

// A word character that is not a joiner bounds a whole word.
bool IsWordInside(char16_t c) {
  bool joiner = false;
  return IsValidWordCharacter(c, &joiner) && !joiner;
}

BrmResult ToUtf16(const VString& text, std::u16string* units) {
  VString copy;
  BrmResult rc = copy.Copy(text);
  if (rc == NO_ERROR && copy.GetNumChars() > 0) rc = copy.Convert(VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) return rc;
  units->clear();
  for (unsigned i = 0; i < copy.GetNumChars(); ++i) units->push_back(static_cast<char16_t>(copy.GetUCharAt(i)));
  return NO_ERROR;
}

}  // namespace find_search

// ---- the find cycle -----------------------------------------------------------------------------

BrmResult DWordModelBase::InitializeFindReplace(unsigned start, unsigned flags) {
  find.procedureFlags = start;
  find.budget = flags;
  find.budgetReached = false;
  find.phase = FindReplaceState::kIdle;
  // A new cycle starts from the selection, not from where an earlier one stopped.
  find.nextPhase = FindReplaceState::kIdle;
  find.carry = FindReplaceState::Carry::kNone;
  return NO_ERROR;
}

BrmResult DWordModelBase::SetFindReplaceParameters(const VString* findText, const VString* replaceText,
                                                   unsigned flags) {
  if (findText == nullptr) return generalErrNULLPointer;
  find.options = flags;
  find.replacementCount = 0;
  BrmResult rc = find.findText.Copy(*findText);
  if (rc == NO_ERROR && find.findText.GetNumChars() > 0) rc = find.findText.Convert(VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) {
    find.findText.Clear();
    return rc;
  }
  find.replaceText.Clear();
  if (replaceText == nullptr) return NO_ERROR;
  rc = find.replaceText.Copy(*replaceText);
  if (rc == NO_ERROR && find.replaceText.GetNumChars() > 0) rc = find.replaceText.Convert(VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) find.replaceText.Clear();
  return rc;
}

bool DWordModelBase::IsFindReplaceInitialized() { return find.findText.GetNumChars() > 0; }

BrmResult DWordModelBase::GetDefaultFindString(VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  return SetParametersForInitialFind(text);
}

BrmResult DWordModelBase::EndFindReplace() {
  const BrmResult result = find.replaceAllInProgress ? ConditionallyEndLinkedChange() : NO_ERROR;
  find.phase = FindReplaceState::kIdle;
  find.nextPhase = FindReplaceState::kIdle;
  find.replaceAllInProgress = false;
  find.carry = FindReplaceState::Carry::kNone;
  find.findText.Clear();
  find.replaceText.Clear();
  find.replacementCount = 0;
  find.procedureFlags = 0;
  find.options = 0;
  return result;
}

BrmResult DWordModelBase::FindNext(unsigned* status) {
  if (status == nullptr) return generalErrNULLPointer;
  *status = FindReplaceState::kNotYet;
  if (find.nextPhase != FindReplaceState::kIdle) {
    const BrmResult rc = SetParametersForContinuedFind();
    if (rc != NO_ERROR) return rc;
  }
  return InternalFind(nullptr, status);
}

BrmResult DWordModelBase::Find(const VString& text, unsigned flags, IFindCallback* callback, unsigned* status) {
  if (status == nullptr) return generalErrNULLPointer;
  *status = FindReplaceState::kComplete;
  BrmResult rc = NO_ERROR;
  if (text.GetNumChars() > 0) {
    DomainType story = kDomainMain;
    DSelection selection{};
    rc = FirstSelection(&story, &selection);
    find.procedureFlags = FindReplaceState::kStopAtSelectionEnd | FindReplaceState::kStopAtDocumentEnd;
    if (rc == NO_ERROR && &text != &find.findText) rc = find.findText.Copy(text);
    if (rc == NO_ERROR) rc = find.findText.Convert(VString::kEncodingUTF16LE);
    find.options = flags;
    if (rc == NO_ERROR &&
        (find.nextPhase == FindReplaceState::kToDocumentEnd || find.nextPhase == FindReplaceState::kToAnchor))
      rc = SetParametersForContinuedFind();
    if (rc == NO_ERROR) rc = InternalFind(callback, status);
    if (*status == FindReplaceState::kComplete) *status = FindReplaceState::kNotYet;
  }
  find.replaceAllInProgress = false;
  return rc;
}

BrmResult DWordModelBase::FindNext(unsigned flags, IFindCallback* callback, unsigned* status) {
  VString text;
  const BrmResult rc = text.Copy(find.findText);
  if (rc != NO_ERROR) return rc;
  return Find(text, flags, callback, status);
}

// ---- the ranges of the phases -------------------------------------------------------------------

// The first selection, ordered and inside its story, which is made current; an insertion point at the
// start of the main text when there is none.
BrmResult DWordModelBase::FirstSelection(DomainType* story, DSelection* selection) {
  if (selectionManager == nullptr || domainManager == nullptr) return generalErrNotInitialized;
  *story = kDomainMain;
  *selection = DSelection{0, 0};
  if (selectionManager->GetCount() > 0 && selectionManager->GetStory() < kDomainNone) {
    *story = static_cast<DomainType>(selectionManager->GetStory());
    const BrmResult rc = selectionManager->GetAt(0, selection, true);
    if (rc != NO_ERROR) return rc;
  }
  const BrmResult rc = SetDataDomain(*story);
  if (rc != NO_ERROR) return rc;
  domainManager->RestrictOffset(&selection->start, true);
  domainManager->RestrictOffset(&selection->end, true);
  return NO_ERROR;
}

// A search starting afresh takes its range from the selection: an insertion point searches from it
// to the end, a single word from its start to the end (the word itself is passed over), anything
// else within itself. *singleWord (may be null) receives the text a find dialog offers.
BrmResult DWordModelBase::SetParametersForInitialFind(VString* singleWord) {
  DomainType story = kDomainMain;
  DSelection selection{};
  BrmResult rc = FirstSelection(&story, &selection);
  std::u16string word;
  bool single = false;
  if (rc == NO_ERROR && !selection.IsInsertionPoint() &&
      selection.end - selection.start <= find_search::kSingleWordLimit) {
    VString shown;
    rc = GetDisplayableSelectedText(&shown);
    if (rc == NO_ERROR) rc = find_search::ToUtf16(shown, &word);
    const size_t first = word.find_first_not_of(u' ');
    word = first == std::u16string::npos ? std::u16string() : word.substr(first, word.find_last_not_of(u' ') - first + 1);
    single = !word.empty() && std::none_of(word.begin(), word.end(), [](char16_t c) { return c <= 0x20; });
  }
  uint32_t total = 0;
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  if (rc == NO_ERROR) rc = GetFibTotalTextCount(&total);
  if (rc != NO_ERROR) return rc;
  uint32_t start = 0, end = 0;
  domainManager->DomainCP2DocumentCP(selection.start, &start);
  domainManager->DomainCP2DocumentCP(selection.end, &end);
  find.searchPosition = start;
  find.anchor = start;
  find.searchEnd = total;
  if (selection.IsInsertionPoint()) {
    find.phase = FindReplaceState::kFromInsertionPoint;
  } else if (single) {
    find.phase = FindReplaceState::kToDocumentEnd;
  } else {
    find.phase = FindReplaceState::kInSelection;
    find.searchEnd = end;
  }
  if (singleWord == nullptr) return NO_ERROR;
  if (!single) return singleWord->Copy(find.findText);
  return singleWord->SetString(reinterpret_cast<const unsigned short*>(word.data()),
                               static_cast<unsigned>(word.size()), VString::kEncodingUTF16LE);
}

// The pending phase's range: after a call the budget cut short, on from just before where it
// stopped; to the end, from the selection's end; to the anchor, from the beginning.
BrmResult DWordModelBase::SetParametersForContinuedFind() {
  find.phase = find.nextPhase;
  DomainType story = kDomainMain;
  DSelection selection{};
  uint32_t total = 0;
  BrmResult rc = FirstSelection(&story, &selection);
  if (rc == NO_ERROR) rc = GetFibTotalTextCount(&total);
  if (rc != NO_ERROR) return rc;
  const uint32_t n = find.findText.GetNumChars();
  if (find.budgetReached) {
    // A match ending at the chunk end was searched already: the next call overlaps by n - 1, so that
    // even a budget of 0 moves on.
    find.searchPosition = find.chunkEnd + 1 > n ? find.chunkEnd + 1 - n : 0;
  } else if (find.phase == FindReplaceState::kToDocumentEnd) {
    const uint32_t from = selection.end + 1 > n ? selection.end + 1 - n : 0;
    domainManager->DomainCP2DocumentCP(from, &find.searchPosition);
    find.searchEnd = total;
  } else if (find.phase == FindReplaceState::kToAnchor) {
    find.searchPosition = 0;
    find.searchEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{find.anchor} + n - 1, total));
  }
  find.nextPhase = FindReplaceState::kIdle;
  return NO_ERROR;
}

// ---- the search buffer --------------------------------------------------------------------------

// The editable text of the story holding position, from there up to limit characters and not past
// endLimit, run by run (at most 511 characters each); non-editable and undisplayed runs are left out.
BrmResult DWordModelBase::FillEditableTextBuffer(uint32_t position, uint32_t limit, uint32_t endLimit,
                                                 FindBuffer* buffer, DomainType* story) {
  buffer->text.clear();
  buffer->ranges.clear();
  buffer->complete = false;
  *story = domainManager->GetDomain(position);
  buffer->story = *story;
  BrmResult rc = SetDataDomain(*story);
  if (rc != NO_ERROR) return rc;
  buffer->storyStart = domainManager->StoryStart(*story);
  domainManager->DocumentCP2DomainCP(position, &buffer->next, true);
  domainManager->DocumentCP2DomainCP(std::max(endLimit, buffer->storyStart), &buffer->end, true);
  return ExtendEditableTextBuffer(limit, buffer);
}

// The buffer read on from where its fill stopped, until it holds limit characters; the same text and
// positions as one fill up to limit.
BrmResult DWordModelBase::ExtendEditableTextBuffer(uint32_t limit, FindBuffer* buffer) {
  BrmResult rc = SetDataDomain(buffer->story);
  if (rc != NO_ERROR) return rc;
  const DomainType story = buffer->story;
  uint32_t cp = buffer->next;
  const uint32_t end = buffer->end;
  buffer->complete = true;
  while (cp < end) {
    if (buffer->text.size() >= limit) {
      buffer->complete = false;
      break;
    }
    unsigned runStart = cp, runEnd = cp;
    bool editable = false;
    rc = GetEditableRange(story, cp, &runStart, &runEnd, &editable);
    if (rc != NO_ERROR) return rc;
    runStart = std::max<uint32_t>(runStart, cp);
    // Every run moves the position on, even an empty one from a damaged document.
    runEnd = std::max<uint32_t>(runEnd, runStart + 1);
    // Text the view does not show (a field's code, hidden characters) is not searched. A field is
    // not editable as a whole, yet it is walked as the view shows it, so that its result (a link's
    // text) is searched.
    unsigned shownStart = runStart, shownEnd = runEnd, reasons = 0;
    bool shown = true;
    rc = GetDisplayableRange(story, runStart, &shownStart, &shownEnd, &shown, &reasons);
    if (rc != NO_ERROR) return rc;
    shownEnd = std::max<uint32_t>(shownEnd, runStart + 1);
    if (!editable && (reasons & find_search::kFieldReasons) == 0) {
      cp = runEnd;
      continue;
    }
    if (!shown) {
      cp = std::min<uint32_t>(runEnd, shownEnd);
      continue;
    }
    runEnd = std::min<uint32_t>(runEnd, shownEnd);
    const auto room = static_cast<uint32_t>(limit - buffer->text.size());
    runEnd = std::min({runEnd, end, runStart + find_search::kRunLimit, runStart + room});
    if (runEnd <= runStart) break;
    VString piece;
    rc = GetText(story, runStart, runEnd - runStart, &piece);
    if (rc == NO_ERROR && piece.GetNumChars() > 0) rc = piece.Convert(VString::kEncodingUTF16LE);
    if (rc != NO_ERROR) return rc;
    const unsigned got = std::min(piece.GetNumChars(), runEnd - runStart);
    if (got == 0) break;
    for (unsigned i = 0; i < got; ++i) {
      const auto c = static_cast<char16_t>(piece.GetUCharAt(i));
      buffer->text.push_back(c == 0 ? find_search::kNulStandIn : c);
    }
    buffer->ranges.push_back(DRange{buffer->storyStart + runStart, buffer->storyStart + runStart + got});
    cp = runStart + got;
  }
  buffer->next = cp;
  return NO_ERROR;
}

// A buffer offset as a document position: inside the first range that reaches past it, or with
// atEnd, that reaches it, so that an end on a boundary stays in the earlier range.
BrmResult DWordModelBase::EditableBufferCP2DocumentCP(const FindBuffer& buffer, uint32_t offset, bool atEnd,
                                                      uint32_t* position) {
  uint32_t cumulative = 0;
  for (const DRange& range : buffer.ranges) {
    const uint32_t next = cumulative + (range.end - range.start);
    if (next > offset || (atEnd && next >= offset)) {
      *position = range.start + (offset - cumulative);
      return NO_ERROR;
    }
    cumulative = next;
  }
  return wdmErrEntryIndexOutOfRange;
}

// Replace-all's buffer of the match it found last, for the replacement to carry on.
void DWordModelBase::KeepMatchedBuffer(FindBuffer* buffer, uint32_t offset, DRange match) {
  find.carry = FindReplaceState::Carry::kNone;
  if ((find.options & FindReplaceState::kReplaceAllMode) == 0 || (find.procedureFlags & FindReplaceState::kBudget) != 0)
    return;
  std::swap(find.carried, *buffer);
  find.carriedOffset = offset;
  find.carriedMatch = match;
  find.carry = FindReplaceState::Carry::kMatched;
}

// The buffer replace-all carried past its last replacement, when the search goes on where it
// begins, in the same story and up to the same end: the text after the match was read already and
// the replacement did not change it. *taken says whether it is used; an empty one is read on up to
// limit characters as a fresh fill would be (the search reads on as it needs).
BrmResult DWordModelBase::ContinueCarriedBuffer(uint32_t position, uint32_t limit, uint32_t endLimit,
                                                FindBuffer* buffer, DomainType* story, bool* taken) {
  *taken = false;
  const bool usable = find.carry == FindReplaceState::Carry::kCarried && find.carriedFrom == position;
  find.carry = FindReplaceState::Carry::kNone;
  if (!usable || domainManager->GetDomain(position) != find.carried.story) return NO_ERROR;
  const DomainType at = find.carried.story;
  BrmResult rc = SetDataDomain(at);
  if (rc != NO_ERROR) return rc;
  uint32_t end = 0;
  domainManager->DocumentCP2DomainCP(std::max(endLimit, find.carried.storyStart), &end, true);
  if (end != find.carried.end || domainManager->StoryStart(at) != find.carried.storyStart) return NO_ERROR;
  std::swap(*buffer, find.carried);
  *story = at;
  *taken = true;
  return buffer->text.empty() && !buffer->complete ? ExtendEditableTextBuffer(limit, buffer) : NO_ERROR;
}

// ---- the search ---------------------------------------------------------------------------------

// The first match in the chunk the buffer begins, read no further than needed: the buffer starts
// short and doubles up to the chunk until it holds a match and the character after it, which is
// the match (and neighbour) the whole chunk gives, since an earlier match would end earlier still.
// A frequent text is found without reading the rest of the chunk on every call.
BrmResult DWordModelBase::FindInGrowingBuffer(uint32_t chunk, bool exact, FindBuffer* buffer, uint32_t* offset) {
  const uint32_t n = find.findText.GetNumChars();
  for (;;) {
    VString haystack;
    BrmResult rc = haystack.SetString(reinterpret_cast<const unsigned short*>(buffer->text.data()),
                                      static_cast<unsigned>(buffer->text.size()), VString::kEncodingUTF16LE);
    *offset = VString::kUnknown;
    if (rc == NO_ERROR) rc = haystack.Find(find.findText, exact, offset);
    if (rc != NO_ERROR) return rc;
    const uint64_t held = buffer->text.size();
    const bool whole = buffer->complete || held >= chunk;
    if (whole || (*offset != VString::kUnknown && uint64_t{*offset} + n < held)) return NO_ERROR;
    rc = ExtendEditableTextBuffer(static_cast<uint32_t>(std::min<uint64_t>(chunk, std::max<uint64_t>(2 * held, find_search::kFirstFill))), buffer);
    if (rc != NO_ERROR) return rc;
  }
}

BrmResult DWordModelBase::SelectMatch(DomainType story, DSelection match) {
  if ((find.options & (FindReplaceState::kReplaceAllMode | FindReplaceState::kSinglePass)) == 0)
    return SetSelection(story, 1, &match, kSelectionSourceModel, kNoLimit, kNoLimit);
  const BrmResult rc = SetDataDomain(story);
  return rc != NO_ERROR ? rc : SetSelectionInternal(1, &match, false);
}

// Searches the current phase's range from the search position; *countsAs receives the phase the call
// counts as (a skipped selection in the selection's phase makes it the phase to the end).
BrmResult DWordModelBase::SearchRange(IFindCallback* callback, unsigned* status, uint32_t* countsAs) {
  const uint32_t n = find.findText.GetNumChars();
  const bool exact = (find.options & FindReplaceState::kMatchCase) != 0;
  const bool wholeWord = (find.options & FindReplaceState::kWholeWord) != 0;
  uint32_t callEnd = find.searchEnd;
  FindBuffer buffer;
  BrmResult rc = NO_ERROR;
  bool found = false;
  while (rc == NO_ERROR && !found && find.searchPosition < callEnd && callEnd - find.searchPosition >= n) {
    const uint32_t from = find.searchPosition;
    // A find text longer than a chunk still fits twice.
    uint64_t chunk = std::min<uint64_t>(callEnd - from, std::max<uint64_t>(find_search::kChunk, 2ull * n));
    if ((find.procedureFlags & FindReplaceState::kBudget) != 0 && chunk > uint64_t{find.budget} + n) {
      find.budgetReached = true;
      chunk = uint64_t{find.budget} + n;
      callEnd = from + static_cast<uint32_t>(chunk);
    }
    DomainType story = kDomainNone;
    const auto chunkSize = static_cast<uint32_t>(chunk);
    const uint32_t firstFill = std::min(find_search::kFirstFill, chunkSize);
    bool carried = false;
    rc = ContinueCarriedBuffer(from, firstFill, callEnd, &buffer, &story, &carried);
    if (rc == NO_ERROR && !carried) rc = FillEditableTextBuffer(from, firstFill, callEnd, &buffer, &story);
    if (rc != NO_ERROR) break;
    const uint32_t storyStart = domainManager->StoryStart(story);
    const uint32_t storySize = domainManager->GetDomainSize();
    const uint32_t nextStory = std::max(from + 1, domainManager->GetNextDomainOffset(story));
    if (buffer.text.empty() || !DDomainManager::IsDisplayableDomain(story) ||
        ((find.options & FindReplaceState::kMainTextOnly) != 0 && story != kDomainMain)) {
      find.searchPosition = nextStory;
    } else {
      uint32_t offset = VString::kUnknown;
      rc = FindInGrowingBuffer(chunkSize, exact, &buffer, &offset);
      if (rc != NO_ERROR) break;
      if (offset == VString::kUnknown || offset + n > buffer.text.size()) {
        const uint32_t lastEnd = buffer.ranges.back().end;
        find.searchPosition = lastEnd < storyStart + storySize && storySize > n
                                  ? std::max(from + 1, lastEnd + 1 - n)
                                  : nextStory;
      } else {
        uint32_t start = 0, end = 0;
        rc = EditableBufferCP2DocumentCP(buffer, offset, false, &start);
        if (rc == NO_ERROR) rc = EditableBufferCP2DocumentCP(buffer, offset + n, true, &end);
        if (rc != NO_ERROR) break;
        if (wholeWord) {
          // The characters around the match, taken from the story where the buffer does not hold them.
          unsigned short before = 0, after = 0;
          if (offset > 0) {
            before = buffer.text[offset - 1];
          } else if (start > storyStart) {
            rc = PeekText(start - 1, &before, true);
          }
          if (offset + n < buffer.text.size()) {
            after = buffer.text[offset + n];
          } else if (rc == NO_ERROR && end < storyStart + storySize) {
            rc = PeekText(end, &after, true);
          }
          if (rc != NO_ERROR) break;
          if (find_search::IsWordInside(before) || find_search::IsWordInside(after)) {
            find.searchPosition = std::max(from + 1, end);
            continue;
          }
        }
        const DSelection match{start - storyStart, end - storyStart};
        const DSelection* current = selectionManager->GetAll();
        const bool isSelection = selectionManager->GetCount() > 0 && selectionManager->GetStory() == story &&
                                 current[0].Ordered().start == match.start && current[0].Ordered().end == match.end;
        uint32_t anchorInStory = 0;
        domainManager->DocumentCP2DomainCP(find.anchor, &anchorInStory, true);
        if (isSelection && match.end != anchorInStory) {
          // The selection itself is passed over.
          find.anchor = end;
          if (*countsAs == FindReplaceState::kInSelection) {
            uint32_t total = 0;
            rc = GetFibTotalTextCount(&total);
            if (rc != NO_ERROR) break;
            find.searchEnd = total;
            if (!find.budgetReached) callEnd = total;
            *countsAs = FindReplaceState::kToDocumentEnd;
          }
          find.searchPosition = std::max(from + 1, end + 1 > n ? end + 1 - n : 0);
        } else {
          rc = SelectMatch(story, match);
          if (rc != NO_ERROR) break;
          *status = FindReplaceState::kFound;
          find.searchPosition = start + 1;
          found = true;
          KeepMatchedBuffer(&buffer, offset, DRange{start, end});
        }
      }
    }
    if (callback != nullptr) {
      bool stop = false;
      const float fraction = find.searchEnd == 0 ? 1.0f
                                                 : static_cast<float>(static_cast<double>(find.searchPosition) /
                                                                      static_cast<double>(find.searchEnd));
      rc = callback->Progress(fraction, &stop);
      if (rc == NO_ERROR && stop && !found) {
        *status = FindReplaceState::kStopped;
        break;
      }
    }
  }
  find.chunkEnd = callEnd;
  return rc;
}

// One search call: the range is searched; when it is used up without a match the phase that
// follows is set up, and either reported or searched within the same call.
BrmResult DWordModelBase::InternalFind(IFindCallback* callback, unsigned* status) {
  find.budgetReached = false;
  *status = FindReplaceState::kNotYet;
  if (find.findText.GetNumChars() == 0) {
    find.phase = FindReplaceState::kIdle;
    find.nextPhase = FindReplaceState::kIdle;
    *status = FindReplaceState::kComplete;
    return NO_ERROR;
  }
  BrmResult rc = NO_ERROR;
  if (find.phase == FindReplaceState::kIdle && (rc = SetParametersForInitialFind(nullptr)) != NO_ERROR) return rc;
  uint32_t countsAs = find.phase;
  find.phase = FindReplaceState::kRunning;
  rc = SearchRange(callback, status, &countsAs);
  find.phase = countsAs;
  if (rc != NO_ERROR || *status == FindReplaceState::kFound || *status == FindReplaceState::kStopped) return rc;
  if (find.budgetReached && countsAs <= FindReplaceState::kToAnchor) {
    *status = FindReplaceState::kNotYet;
    find.nextPhase = countsAs;
    return NO_ERROR;
  }
  switch (countsAs) {
    case FindReplaceState::kFromInsertionPoint:
      if ((find.options & FindReplaceState::kSinglePass) != 0) {
        *status = FindReplaceState::kComplete;
        find.phase = find.nextPhase = FindReplaceState::kIdle;
        return NO_ERROR;
      }
      find.nextPhase = FindReplaceState::kToAnchor;
      break;
    case FindReplaceState::kInSelection:
      *status = FindReplaceState::kSelectionEnd;
      find.nextPhase = FindReplaceState::kToDocumentEnd;
      find.phase = FindReplaceState::kIdle;
      if ((find.procedureFlags & FindReplaceState::kStopAtSelectionEnd) != 0) return NO_ERROR;
      break;
    case FindReplaceState::kToDocumentEnd:
      *status = FindReplaceState::kDocumentEnd;
      find.nextPhase = FindReplaceState::kToAnchor;
      find.phase = FindReplaceState::kIdle;
      if ((find.procedureFlags & FindReplaceState::kStopAtDocumentEnd) != 0) return NO_ERROR;
      break;
    case FindReplaceState::kToAnchor:
      *status = FindReplaceState::kComplete;
      find.phase = find.nextPhase = FindReplaceState::kIdle;
      return NO_ERROR;
    default:
      return NO_ERROR;
  }
  rc = SetParametersForContinuedFind();
  return rc != NO_ERROR ? rc : InternalFind(callback, status);
}

}  // namespace lettrino
