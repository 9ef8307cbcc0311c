// Multi-find (highlight all) in the word model: every match of a text in a range of one story,
// collected across calls over adjoining ranges, kept sorted and told to the views, which mark them;
// the end of the cycle tells each view to unmark its results.
#include <algorithm>

#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace multi_find {

constexpr uint32_t kSourceMultiFind = 4;
constexpr uint32_t kLastView = 4;

// Results in order of view, then start; equal when both are.
int CompareStartOffsets(const ltn_find_result& a, const ltn_find_result& b) {
  // EndMultiFind and the broadcast rely on this order: the results of one view lie together, with
  // rising starts.
  if (a.view != b.view) return a.view < b.view ? -1 : 1;
  if (a.start != b.start) return a.start < b.start ? -1 : 1;
  return 0;
}

// The story whose start follows a story's end in the order the views show them (the header story
// has no view).
DomainType StoryAfter(DomainType story) {
  return story == kDomainFootnote ? kDomainComment : static_cast<DomainType>(story + 1);
}

DomainType StoryBefore(DomainType story) {
  return story == kDomainComment ? kDomainFootnote : static_cast<DomainType>(story - 1);
}

// Frees the saved selection on every way out of MultiFind, early error returns included.
struct KeptSelection {
  ~KeptSelection() { DWordModelBase::DestroyMaintainedSelection(copy); }
  DSelection* copy = nullptr;
  unsigned count = 0;
  DomainType story = kDomainNone;
};

}  // namespace multi_find

// Lends out the model's own vector, not a copy: later MultiFind calls add to it and EndMultiFind
// empties it.
BrmResult DWordModelBase::GetMultiFindResults(DVector<ltn_find_result>** results) {
  if (results == nullptr) return generalErrInvalidParameter;
  *results = &find.results;
  return NO_ERROR;
}

// The results of a view from first (0 when open) up to last, told to the views as a selection
// change of the multi-find source.
BrmResult DWordModelBase::BroadcastMultiFindSelectionChange(const DVector<ltn_find_result>& results, uint32_t view,
                                                            uint32_t first, uint32_t last) {
  auto* message = new (std::nothrow) DSelectionChangeMessage();
  if (message == nullptr) return wdmErrMemoryError;
  message->SetSource(multi_find::kSourceMultiFind);
  message->SetStory(MapViewModeToDomain(view));
  // The end is left at 0 because the comparison ignores it. The search's answer is not needed,
  // only the position it leaves, from which the loop starts.
  const ltn_find_result key{static_cast<ltn_view_mode>(view), first == kNoLimit ? 0 : first, 0};
  unsigned position = results.GetCount();
  results.BinarySearch(multi_find::CompareStartOffsets, key, &position);
  BrmResult rc = NO_ERROR;
  for (unsigned i = position; rc == NO_ERROR && i < results.GetCount(); ++i) {
    const ltn_find_result& result = results[i];
    // Results are sorted, so the first one of another view, or one starting at or after last, ends
    // the loop.
    if (result.view != view || (last != kNoLimit && result.start >= last)) break;
    rc = message->AddRange(DRange{result.start, result.end}, 0xFFFFFFFFu);
  }
  // Views are not told about an empty set of results.
  if (rc == NO_ERROR && message->GetCount() > 0) rc = Broadcast(kChannelSelection, message);
  message->Release();
  return rc;
}

// Searches [*first, *last) in story positions and adds the matches to those of earlier calls. On
// success *first and *last are set to the range really searched, which may be wider, while
// *results and *count cover the whole cycle, not just this call.
BrmResult DWordModelBase::MultiFind(const VString& text, DomainType story, unsigned* first, unsigned* last,
                                    ltn_find_result** results, unsigned* count) {
  find.replaceAllInProgress = false;
  if (first == nullptr || last == nullptr || results == nullptr || count == nullptr) return generalErrInvalidParameter;
  *count = 0;
  *results = nullptr;
  auto endCycle = [this] {
    find.procedureFlags = 0;
    find.options = 0;
    find.findText.Clear();
  };
  // An empty text ends the find without touching the results collected so far; clearing them is
  // left to EndMultiFind.
  if (text.GetNumChars() == 0) {
    endCycle();
    if (domainManager != nullptr) domainManager->SetCurrentDomain(kDomainNone, nullptr);
    return NO_ERROR;
  }
  if (domainManager == nullptr || selectionManager == nullptr) return generalErrNotInitialized;
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  const uint32_t storyStart = domainManager->StoryStart(story);
  const uint32_t storyEnd = storyStart + domainManager->GetDomainSize();
  const uint32_t n = text.GetNumChars();
  // Limits beyond the story are cut to its end: with a story of 50 characters starting at 200, a
  // *last of 80 becomes 250.
  uint32_t from = storyStart + std::min(*first, storyEnd - storyStart);
  uint32_t to = storyStart + std::min(*last, storyEnd - storyStart);
  if (find.highlightStart != FindReplaceState::kNoHighlight) {
    // The new range follows the searched one, so it starts n - 1 characters earlier to catch a
    // match across the seam. With n = 5 and highlightEnd = 100 it starts at 96: a match there ends
    // at 101, while one at 95 ended at 100 and was already in reach. The 64-bit sum keeps a small
    // highlightEnd from wrapping below zero.
    if (find.highlightEnd == from) {
      from = static_cast<uint32_t>(std::max<int64_t>(storyStart, int64_t{find.highlightEnd} + 1 - n));
    } else if (find.highlightStart == to && to > 0) {
      const DomainType before = domainManager->GetDomain(find.highlightStart - 1);
      const uint32_t beforeEnd = domainManager->StoryStart(before) +
                                 (domainManager->StoryStart(static_cast<DomainType>(before + 1)) -
                                  domainManager->StoryStart(before));
      to = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{find.highlightStart} - 1 + n, beforeEnd));
    } else {
      // A gap would leave text that was never searched inside the single range the highlight
      // limits describe.
      return wdmErrMultiFindNoncontiguousSearchRange;
    }
  }
  multi_find::KeptSelection kept;
  // The search below moves the real selection from match to match, so the current one is saved
  // first and put back once the loop has ended.
  rc = CreateMaintainedSelection(&kept.copy, &kept.count, &kept.story);
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  if (rc == NO_ERROR) rc = find.findText.Copy(text);
  if (rc == NO_ERROR) rc = find.findText.Convert(VString::kEncodingUTF16LE);
  bool added = false;
  if (rc == NO_ERROR) {
    find.searchPosition = find.anchor = from;
    find.searchEnd = to;
    find.phase = FindReplaceState::kFromInsertionPoint;
    find.nextPhase = FindReplaceState::kIdle;
    find.options = FindReplaceState::kSinglePass;
    find.procedureFlags = FindReplaceState::kStopAtSelectionEnd | FindReplaceState::kStopAtDocumentEnd;
    // Selections take story positions, while the find state above holds document positions.
    const DSelection caret{from - storyStart, from - storyStart};
    rc = SetSelectionInternal(1, &caret, false);
  }
  unsigned status = FindReplaceState::kFound;
  while (rc == NO_ERROR && status == FindReplaceState::kFound) {
    rc = InternalFind(nullptr, &status);
    if (rc != NO_ERROR || status != FindReplaceState::kFound) break;
    DSelection match{};
    rc = selectionManager->GetAt(0, &match, true);
    const ltn_find_result result{static_cast<ltn_view_mode>(MapDomainToViewMode(selectionManager->GetStory())),
                                 match.start, match.end};
    unsigned position = 0;
    // A match already collected is skipped, so ranges that overlap add no duplicates. Only a new
    // match makes the views hear of this call.
    if (rc == NO_ERROR && !find.results.BinarySearch(multi_find::CompareStartOffsets, result, &position)) {
      rc = find.results.AddItem(result, multi_find::CompareStartOffsets);
      added = true;
    }
  }
  if (rc == NO_ERROR && kept.story < kDomainNone) {
    rc = SetDataDomain(kept.story);
    if (rc == NO_ERROR) rc = SetSelectionInternal(kept.count, kept.copy, false);
  }
  if (rc != NO_ERROR) {
    endCycle();
    return rc;
  }
  find.highlightStart = std::min(find.highlightStart, from);
  // The unset value must not enter the maximum, so the first range sets the end directly.
  find.highlightEnd = find.highlightEnd == FindReplaceState::kNoHighlight ? to : std::max(find.highlightEnd, to);
  // A limit at a story's edge is moved to where the next call will meet it. After the footnotes
  // that is the start of the comments, past the header story, which would otherwise look like a
  // gap.
  if (story <= kDomainEndnote && find.highlightEnd == storyEnd)
    find.highlightEnd = domainManager->StoryStart(multi_find::StoryAfter(story));
  // The same going back: a limit at the start of the comments moves to the end of the footnotes.
  // For stories that directly follow the one before, the value does not change.
  if (story != kDomainMain && find.highlightStart == storyStart) {
    const DomainType before = multi_find::StoryBefore(story);
    find.highlightStart = domainManager->StoryStart(static_cast<DomainType>(before + 1));
  }
  rc = SetDataDomain(story);
  if (rc == NO_ERROR) {
    // The views get story positions, and the broadcast uses the same widened limits, so a match
    // across the seam is included.
    domainManager->DocumentCP2DomainCP(from, first, true);
    domainManager->DocumentCP2DomainCP(to, last, true);
    if (added) rc = BroadcastMultiFindSelectionChange(find.results, MapDomainToViewMode(story), *first, *last);
  }
  *results = find.results.Data();
  *count = find.results.GetCount();
  endCycle();
  if (kept.story < kDomainNone) {
    const BrmResult restored = SetDataDomain(kept.story);
    if (rc == NO_ERROR) rc = restored;
  }
  return rc;
}

BrmResult DWordModelBase::EndMultiFind() {
  DVector<ltn_find_result> copy;
  // The results are copied, then cleared along with the limits before any view is told, so a view
  // that asks for the results on hearing the message finds none. If copying fails, the state is
  // still cleared but no view is told.
  BrmResult rc = find.results.Duplicate(&copy);
  find.results.Reset();
  find.highlightStart = FindReplaceState::kNoHighlight;
  find.highlightEnd = FindReplaceState::kNoHighlight;
  find.replaceAllInProgress = false;
  for (unsigned i = 0; rc == NO_ERROR && i < copy.GetCount();) {
    const uint32_t view = copy[i].view;
    if (view > multi_find::kLastView) break;
    rc = BroadcastMultiFindSelectionChange(copy, view, kNoLimit, kNoLimit);
    // Start 0 of the next view number leads to the first result of any later view. With results in
    // views 0, 0, 0 and 3, the key for view 1 lands on index 3, and view 3 is told next. Taking at
    // least i + 1 keeps the loop moving forward.
    const ltn_find_result next{static_cast<ltn_view_mode>(view + 1), 0, 0};
    unsigned position = copy.GetCount();
    copy.BinarySearch(multi_find::CompareStartOffsets, next, &position);
    i = std::max(position, i + 1);
  }
  return rc;
}

}  // namespace lettrino
