// The data-change broadcast and undo and redo of the word model.
#include <cstdlib>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/MaintainedSelection.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"

namespace lettrino {

namespace undo_redo {

// kPositionNotSet marks a position not recorded yet, so it must be tested before any comparison or
// arithmetic.
bool IsSet(uint32_t value) { return value != kPositionNotSet; }

// Whether a step that takes out [at, at + gone) of the story as it stands lies apart from the range the
// data change already describes there (neither overlapping nor touching it): a run that empties
// several cells of a row steps from one cell to another.
bool IsApartFromDescribed(const DataChange& change, uint32_t at, uint32_t gone) {
  // With any of the four positions missing there is no described range to be apart from, and the
  // step takes the ordinary path.
  if (!IsSet(change.preStart) || !IsSet(change.preEnd) || !IsSet(change.postStart) || !IsSet(change.postEnd))
    return false;
  // Both comparisons are strict. Against a described range of 10 to 14, a step at 15 is apart and
  // one at 14 touches; one taking out 5 to 9 is apart and 5 to 10 touches. The 64-bit sum cannot
  // wrap.
  return at > change.postEnd || static_cast<uint64_t>(at) + gone < change.postStart;
}

// Widens the data change over such a step, which puts `put` characters in place of [at, at + gone):
// before the described range positions are the same before and after the run, past it they are
// moved by the delta so far, so the pre-edit range grows by what the step reaches beyond it.
void WidenOverApartStep(DataChange* change, uint32_t at, uint32_t gone, uint32_t put) {
  // With 10 to 16 before and 10 to 14 after, taking one character out at 20 gives a step end of 21
  // and 7 past the range. The result is 10 to 23 before, 10 to 20 after, and the delta goes from
  // -2 to -3.
  const int64_t stepEnd = static_cast<int64_t>(at) + gone;
  const int64_t past = stepEnd > change->postEnd ? stepEnd - change->postEnd : 0;
  const int64_t end = stepEnd > change->postEnd ? stepEnd : change->postEnd;
  // Nothing in front of the described range has moved yet, so one position serves as the start
  // both before and after the run.
  if (at < change->postStart) change->preStart = change->postStart = at;
  change->preEnd = static_cast<uint32_t>(change->preEnd + past);
  change->postEnd = static_cast<uint32_t>(end + put - gone);
  // The unsigned difference wraps when more goes than comes, and the cast turns it back into a
  // negative number.
  change->delta = AddDelta(change->delta, static_cast<int32_t>(put - gone));
  change->undoSpan = change->postEnd - change->postStart;
}

}  // namespace undo_redo

// ---- data-change messages -----------------------------------------------------------------------

// Widens the story's last record to whole paragraphs where the edit asked for it: its start back to
// its paragraph's start, its end on to its paragraph's end. Without a paragraph-level cache the record
// stays as it is.
void DWordModelBase::ExtendDataChangeToParagraphs(DataChange* last) {
  const uint32_t flags = dataChangeMessage->GetFlags();
  const uint32_t wanted = DDataChangeMessage::kExtendToParagraphStart | DDataChangeMessage::kExtendToParagraphEnd;
  DLvc* cache = nullptr;
  // Unless the edit asked for widening, the cache is not even fetched.
  if ((flags & wanted) == 0 || GetLvcPointer(&cache) != NO_ERROR || cache == nullptr) return;
  if ((flags & DDataChangeMessage::kExtendToParagraphStart) != 0 && undo_redo::IsSet(last->postStart)) {
    uint32_t position = last->postStart;
    // The cache works in document positions and the record in story positions, so the distance is
    // measured in the document and then applied to the record.
    domainManager->DomainCP2DocumentCP(last->postStart, &position);
    uint32_t start = 0;
    if (cache->GetRangeByOffset(position, &start, nullptr, nullptr) == NO_ERROR && start < position) {
      const uint32_t back = position - start;
      last->postStart -= back;
      // The text in front of the edit is the same before and after it, so both starts move by the
      // same distance: a paragraph starting 4 characters earlier turns 12 into 8 in each.
      if (undo_redo::IsSet(last->preStart)) last->preStart -= back;
    }
  }
  if ((flags & DDataChangeMessage::kExtendToParagraphEnd) != 0 && undo_redo::IsSet(last->postEnd)) {
    uint32_t position = last->postEnd;
    domainManager->DomainCP2DocumentCP(last->postEnd, &position);
    uint32_t end = 0;
    // An end at the first character of a paragraph takes that paragraph in: for a paragraph from
    // 20 to 30, an end of 20 becomes 30.
    if (cache->GetRangeByOffset(position, nullptr, &end, nullptr) == NO_ERROR && end > position) {
      const uint32_t on = end - position;
      last->postEnd += on;
      // The text behind the edit is unchanged too, so the end before the edit moves by the same
      // length even where the two ends differ.
      if (undo_redo::IsSet(last->preEnd)) last->preEnd += on;
    }
  }
}

// Sends the collected data changes to the listeners and empties the message. The current domain
// picks the record to widen, so it must be set to the edited story beforehand.
BrmResult DWordModelBase::BroadcastDataChange() {
  DataChange* last = nullptr;
  BrmResult result = dataChangeMessage->GetLastDataChangeForDomain(domainManager->GetCurrentDomain(), &last);
  if (result != NO_ERROR) return result;
  // Widening works on the record fetched as the last one, so it is done before the sort.
  ExtendDataChangeToParagraphs(last);
  dataChangeMessage->SortChangesForBroadcast();
  result = Broadcast(kChannelDataChange, dataChangeMessage);
  // The message is emptied even when the broadcast failed, so the next edit does not start from
  // these records; the broadcast's error takes precedence over the reset's.
  BrmResult reset = dataChangeMessage->InitDataChanges();
  return result != NO_ERROR ? result : reset;
}

BrmResult DWordModelBase::StoreDataChangeSelection(const DSelection& selection, int textboxId,
                                                   DDataChangeMessage* message) {
  // Passing no message is allowed and means that nothing needs recording.
  if (message == nullptr) return NO_ERROR;
  const DomainType story = domainManager->GetCurrentDomain();
  DataChange* record = nullptr;
  // Text boxes share one story, so their record is looked up by the box's id as well.
  BrmResult result = story == kDomainTextbox ? message->GetLastDataChangeForTextboxId(textboxId, story, &record)
                                             : message->GetLastDataChangeForDomain(story, &record);
  // The first selection stored stays: once the record has a start, later calls leave it alone.
  if (result != NO_ERROR || undo_redo::IsSet(record->preStart)) return result;
  // The record expects the start before the end, which the selection passed in need not satisfy.
  const DSelection ordered = selection.Ordered();
  return message->StoreInitialSelection(story, textboxId, ordered.start, ordered.end);
}

// Leaves in record either an existing data change that the selection could be combined with or a
// newly added one.
BrmResult DWordModelBase::ConditionallyCreateDataChange(DomainType story, int textboxId, const DSelection& selection,
                                                        DataChange** record) {
  if (record == nullptr) return generalErrInvalidParameter;
  // Without a text position there is nothing to describe, and the caller's record pointer is left
  // as it was.
  if (!changeLog->HasStart()) return NO_ERROR;
  bool createNew = true;
  // An unset start cannot be matched against existing records, so the search is skipped and a new
  // record is added.
  if (undo_redo::IsSet(selection.start)) {
    BrmResult result =
        dataChangeMessage->ConditionallyCombineDataChanges(story, selection.start, selection.end, &createNew, record);
    if (result != NO_ERROR) return result;
  }
  if (!createNew) return NO_ERROR;
  BrmResult result = dataChangeMessage->AddDataChangeForDomain(story, record);
  if (result == NO_ERROR) (*record)->textboxId = textboxId;
  return result;
}

// Widens the record's ranges and does not shrink them. A value of kPositionNotSet leaves its field
// alone, and an unset field takes whatever value is given: 10 to 20 widened with 8 and 15 becomes
// 8 to 20.
void DWordModelBase::UpdateDataChangeSelection(DataChange* record, uint32_t preStart, uint32_t preEnd,
                                               uint32_t postStart, uint32_t postEnd) {
  using undo_redo::IsSet;
  auto widenStart = [](uint32_t* start, uint32_t value) {
    if (IsSet(value) && (!IsSet(*start) || value < *start)) *start = value;
  };
  auto widenEnd = [](uint32_t* end, uint32_t value) {
    if (IsSet(value) && (!IsSet(*end) || value > *end)) *end = value;
  };
  widenStart(&record->preStart, preStart);
  widenEnd(&record->preEnd, preEnd);
  widenStart(&record->postStart, postStart);
  widenEnd(&record->postEnd, postEnd);
}

// Brings the records of one story in line with its last record, because each was described while
// the story had a different length.
BrmResult DWordModelBase::UpdateDomainDataChangeOnUndoRedo(DomainType story) {
  const uint32_t count = dataChangeMessage->GetNumChangesForDomain(story);
  if (count < 2 || !changeLog->HasStart()) return NO_ERROR;
  DataChange* last = nullptr;
  BrmResult result = dataChangeMessage->GetDataChangeForDomainAndIndex(story, count - 1, false, &last);
  if (result != NO_ERROR) return result;
  int32_t before = 0;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    DataChange* other = nullptr;
    result = dataChangeMessage->GetDataChangeForDomainAndIndex(story, i, false, &other);
    if (result != NO_ERROR) return result;
    // Records at or behind the last one move by its delta: with a delta of 3, one at 30 to 32
    // becomes 33 to 35. Adding a negative delta as unsigned wraps to the right result.
    if (other->postStart >= last->postStart) {
      other->postStart += static_cast<uint32_t>(last->delta);
      other->postEnd += static_cast<uint32_t>(last->delta);
    } else {
      // Records in front of the last one do not move, but their deltas had already shifted the
      // last one's text.
      before = AddDelta(before, other->delta);
    }
  }
  // Taking those deltas off restores the last record's positions from before the run: with a
  // record of delta 2 in front, a start of 20 becomes 18.
  last->preStart -= static_cast<uint32_t>(before);
  last->preEnd -= static_cast<uint32_t>(before);
  return NO_ERROR;
}

// The conversion names no story, so the domain must already be that of the record, as StepRecord
// arranges.
uint32_t DWordModelBase::ToStoryPosition(uint32_t documentPosition) const {
  uint32_t position = 0;
  domainManager->DocumentCP2DomainCP(documentPosition, &position, false);
  return position;
}

// ---- describing one record of the log -----------------------------------------------------------

BrmResult DWordModelBase::DescribeDataChangeFromGenericChange(bool redo, bool extend, bool severalSelections,
                                                              DSelection* accumulated) {
  using undo_redo::IsSet;
  // A record without a text position adds nothing to the message.
  if (!changeLog->HasStart()) return NO_ERROR;
  const DomainType story = changeLog->GetDomain();
  const int textboxId = changeLog->GetTextboxId();
  const uint32_t kind = changeLog->GetKind();
  const uint32_t S = changeLog->GetStart();
  const uint32_t A = changeLog->GetAdded();
  const uint32_t R = changeLog->GetRemoved();
  const bool severalPlaces = changeLog->GetFlag(DGenericChange::kSeveralPlaces);
  DataChange* change = nullptr;
  BrmResult result = story == kDomainTextbox
                         ? dataChangeMessage->GetLastDataChangeForTextboxId(textboxId, story, &change)
                         : dataChangeMessage->GetLastDataChangeForDomain(story, &change);
  if (result != NO_ERROR) return result;
  if (IsFormattingChange(kind)) {
    // A formatting kind is noted when no kind has been described yet, whereas a text change
    // further down overwrites whatever is there.
    if (dataChangeMessage->GetKind() == DDataChangeMessage::kKindNotDescribed) dataChangeMessage->SetKind(kind);
    const uint32_t s = ToStoryPosition(S);
    // In a formatting record the removed field holds the end of the range as a document position,
    // not a number of characters.
    const uint32_t e = ToStoryPosition(R);
    // Touching means that the new range ends where the gathered one starts or starts where it
    // ends: 20 to 25 extends 10 to 20, while 30 to 35 begins a new range when there are several
    // selections.
    const bool touches = !IsSet(accumulated->start) || accumulated->start == e || accumulated->end == s;
    if (!severalSelections || touches) {
      if (!IsSet(accumulated->start) || s < accumulated->start) accumulated->start = s;
      if (!IsSet(accumulated->end) || accumulated->end < e) accumulated->end = e;
    } else {
      *accumulated = DSelection{s, e};
    }
    if (severalSelections) {
      // A record that already holds a range is kept, and this range is either combined with an
      // existing record or given a new one.
      if (IsSet(change->preStart)) {
        result = ConditionallyCreateDataChange(story, textboxId, DSelection{s, e}, &change);
        if (result != NO_ERROR) return result;
      }
      UpdateDataChangeSelection(change, accumulated->start, accumulated->end, accumulated->start, accumulated->end);
    } else if (!redo && extend) {
      change->preStart = change->postStart = accumulated->start;
      change->preEnd = change->postEnd = accumulated->end;
    }
  } else {
    dataChangeMessage->SetKind(kind);
    const uint32_t ds = ToStoryPosition(S);
    // The characters this step takes out of the story as it stands: undo removes what was added,
    // redo removes what was removed the first time.
    const uint32_t gone = redo ? R : A;
    // The removed stretch ends at the record's start: a damaged record removing more lies before the story.
    if (R > ds) return wdmErrUnknown;
    // The start of the record lies behind the removed stretch, so the edit begins at ds - R: a
    // start of 20 with 3 removed begins at 17.
    if (!severalPlaces && undo_redo::IsApartFromDescribed(*change, ds - R, gone)) {
      undo_redo::WidenOverApartStep(change, ds - R, gone, redo ? A : R);
    } else if (!redo) {
      // On undo the added text still stands from x to y, and the removed text will come back from
      // x to ds.
      const uint32_t x = ds - R;
      const uint32_t y = x + A;
      // The end is taken from the first step described. Later steps of the run see a story that
      // has already changed, so their ends are not comparable with it.
      bool useEnd = !IsSet(change->preEnd);
      // An edit in several places gets a separate record when this step neither ends at the
      // described start nor begins at the described end. Changes to the table structure stay in
      // one record.
      if (!useEnd && severalPlaces && kind != kChangeTableStructure && IsSet(change->preStart) &&
          y != change->preStart && x != change->preEnd) {
        result = ConditionallyCreateDataChange(story, textboxId, DSelection{x, y}, &change);
        if (result != NO_ERROR) return result;
        useEnd = true;
      }
      UpdateDataChangeSelection(change, x, useEnd ? y : kPositionNotSet, kPositionNotSet, kPositionNotSet);
      const uint32_t span = change->undoSpan;
      // undoSpan is the length of the restored range. Undoing 5 added and 3 removed at a start of
      // 20 gives 0 - 0 + 3 = 3, so the range before is 17 to 22, the range after 17 to 20 and the
      // delta -2. The inner minimum keeps the subtraction from going below zero.
      change->undoSpan = span - (span < A ? span : A) + R;
      change->postEnd = ds;
      change->postStart = ds - change->undoSpan;
      change->delta = AddDelta(change->delta, static_cast<int32_t>(R - A));
    } else {
      // Redo leaves the new text ending here: with a start of 20, 3 removed and 5 added, that is
      // 22.
      const uint32_t de = ToStoryPosition(S + A - R);
      bool useEnd = !IsSet(change->preEnd);
      // Redo walks forwards, so the step is compared with the range as it stands after the earlier
      // steps, not with the range before the run.
      if (!useEnd && severalPlaces && kind != kChangeTableStructure && IsSet(change->preStart) &&
          ds != change->postStart && ds - R != change->postEnd) {
        result = ConditionallyCreateDataChange(story, textboxId, DSelection{ds - R, ds}, &change);
        if (result != NO_ERROR) return result;
        useEnd = true;
      }
      UpdateDataChangeSelection(change, ds - R, useEnd ? ds : kPositionNotSet, kPositionNotSet, kPositionNotSet);
      change->postStart = change->preStart;
      change->postEnd = de;
      // Characters put in by earlier steps and taken out again are subtracted first, and a
      // negative rest counts as zero. Redoing two single typed characters therefore gives a span
      // of 1 and then 2.
      const int64_t rest = static_cast<int64_t>(change->undoSpan) - R;
      change->undoSpan = rest >= 0 ? A + static_cast<uint32_t>(rest) : A;
      change->delta = AddDelta(change->delta, static_cast<int32_t>(A - R));
    }
  }
  // For a hyperlink the range gathered from its formatting records replaces the one computed from
  // the text records, and the delta supplies the opposite side. With 10 to 30 gathered and a delta
  // of -4, undo describes 10 to 30 before and 10 to 26 after.
  if (dataChangeMessage->GetKind() == kChangeHyperlink && IsSet(accumulated->start)) {
    change->preStart = change->postStart = accumulated->start;
    if (!redo) {
      change->preEnd = accumulated->end;
      change->postEnd = accumulated->end + static_cast<uint32_t>(change->delta);
    } else {
      change->postEnd = accumulated->end;
      change->preEnd = accumulated->end - static_cast<uint32_t>(change->delta);
    }
  }
  // These flags are only noted here; ExtendDataChangeToParagraphs acts on the two paragraph flags
  // when the change is broadcast.
  if (changeLog->GetFlag(DGenericChange::kRedrawFromParagraphStart))
    dataChangeMessage->AddFlags(DDataChangeMessage::kExtendToParagraphStart);
  if (changeLog->GetFlag(DGenericChange::kRedrawToParagraphEnd))
    dataChangeMessage->AddFlags(DDataChangeMessage::kExtendToParagraphEnd);
  if (changeLog->GetFlag(DGenericChange::kEditsPropagated))
    dataChangeMessage->AddFlags(DDataChangeMessage::kEditsPropagated);
  return NO_ERROR;
}

// One record undone or redone by every data object, its description added to the message.
BrmResult DWordModelBase::StepRecord(bool redo, DSelection* maintained, unsigned maintainedCount,
                                     DomainType maintainedStory, bool severalSelections, DSelection* accumulated) {
  // The order matters: set the domain, describe the change against the text as it still stands,
  // notify the data objects, then correct the domain's size and clear the caches.
  const DomainType story = changeLog->GetDomain();
  // A replacement is broadcast record by record, whereas the records of other runs gather in the
  // message until the run is finished.
  const bool replace = changeLog->GetKind() == kChangeReplace && changeLog->HasStart();
  BrmResult result = SetDataDomain(story);
  if (result != NO_ERROR) return result;
  const uint32_t added = changeLog->GetAdded();
  const uint32_t removed = changeLog->GetRemoved();
  bool extend = redo ? (replace || changeLog->GetFlag(DGenericChange::kFirstOfRun))
                     : changeLog->GetFlag(DGenericChange::kFirstOfRun);
  if (replace) {
    const uint32_t q = ToStoryPosition(changeLog->GetStart() + changeLog->GetAdded() - changeLog->GetRemoved());
    // The kept selections have to follow the text as its length changes: redo shifts by added
    // minus removed, undo by the opposite.
    UpdateMaintainedSelection(maintained, maintainedCount, maintainedStory, q, story,
                              static_cast<int32_t>(redo ? added - removed : removed - added));
    extend = true;
  }
  // This has to come before the notification, because the description relies on positions in the
  // text before the step.
  result = DescribeDataChangeFromGenericChange(redo, extend, severalSelections, accumulated);
  DDataMessenger* messenger = nullptr;
  if (result == NO_ERROR) result = GetDataMessengerPointer(&messenger);
  if (result == NO_ERROR && messenger != nullptr)
    result = redo ? messenger->SendRedoNotification() : messenger->SendUndoNotification();
  if (result == NO_ERROR) result = ClearPropogatedEdits();
  // Formatting leaves the length alone, and its removed field is a position, so counting it here
  // would give the story a wrong size.
  if (result == NO_ERROR && changeLog->HasStart() && !IsFormattingChange(changeLog->GetKind()))
    domainManager->UpdateDomainSize(static_cast<int32_t>(redo ? added - removed : removed - added));
  // The caches are cleared even after a failure, since the data objects may already have changed;
  // the earlier error is the one returned.
  BrmResult cleared = ClearCachesAfterUndo();
  if (result == NO_ERROR) result = cleared;
  if (result == NO_ERROR) result = UpdateDomainDataChangeOnUndoRedo(story);
  if (result == NO_ERROR && replace) {
    dataChangeMessage->AddFlags(DDataChangeMessage::kFromUndoRedo);
    // The broadcast also empties the message, so the next replacement of the run starts with fresh
    // records.
    result = BroadcastDataChange();
  }
  return result;
}

// ---- undo and redo ------------------------------------------------------------------------------

BrmResult DWordModelBase::Undo() {
  if (changeLog == nullptr) return generalErrNotInitialized;
  // Typing may have left a linked change open; it is closed first so that the undo takes back a
  // complete step.
  BrmResult result = ConditionallyEndLinkedChange();
  if (changeLog->GetCurrentChangeNumber() == 0 || result != NO_ERROR) return result;
  dataChangeMessage->SetKind(DDataChangeMessage::kKindNotDescribed);
  unsigned position = 0;
  result = changeLog->GetPosition(&position);
  // Less than one record's length in front of the position means there is nothing left to load,
  // which is not an error.
  if (result == NO_ERROR && position < DGenericChange::kRecordSize) return NO_ERROR;
  if (result == NO_ERROR) result = changeLog->LoadPreviousChange();
  if (result != NO_ERROR) return result;
  MaintainedSelection maintained;
  // Replacements carry the user's selections through the run; for other kinds the kept selection
  // stays at its defaults and is ignored.
  if (changeLog->GetKind() == kChangeReplace) {
    result = CreateMaintainedSelection(&maintained.copy, &maintained.count, &maintained.story);
    if (result != NO_ERROR) return result;
  }
  // Read from the first record loaded and then applied to the whole run.
  const bool severalSelections = changeLog->GetFlag(DGenericChange::kSeveralSelections);
  DSelection accumulated{kPositionNotSet, kPositionNotSet};
  bool textChanged = false;
  result = BroadcastSelectionClear();
  // A run ends at its first record, or where the log or the change numbers end.
  while (result == NO_ERROR) {
    textChanged = textChanged || changeLog->HasStart();
    result = StepRecord(false, maintained.copy, maintained.count, maintained.story, severalSelections, &accumulated);
    // Tested after the step, so that the first record of the run is itself undone before the loop
    // ends.
    if (result != NO_ERROR || changeLog->GetFlag(DGenericChange::kFirstOfRun)) break;
    if (changeLog->GetCurrentChangeNumber() == 0) break;
    result = changeLog->GetPosition(&position);
    if (result != NO_ERROR || position < DGenericChange::kRecordSize) break;
    result = changeLog->LoadPreviousChange();
  }
  if (result != NO_ERROR) return result;
  // The record loaded now is the last one undone, and its story and kind stand for the run. They
  // are copied because the loaded change is cleared before the kind is used again.
  const DomainType story = changeLog->GetDomain();
  const uint32_t kind = changeLog->GetKind();
  // The new selection may be derived from the data changes, so it is set before the broadcast
  // empties them.
  result = SetUndoSelection(story, kind, maintained.count, maintained.copy);
  if (result != NO_ERROR) return result;
  if (!textChanged) {
    result = BroadcastUndoRedoSelection();
  } else if (kind != kChangeReplace) {
    dataChangeMessage->AddFlags(DDataChangeMessage::kFromUndoRedo);
    if (changeLog->GetFlag(DGenericChange::kRepaginate)) dataChangeMessage->AddFlags(DDataChangeMessage::kRepaginate);
    result = BroadcastDataChange();
  }
  changeLog->ClearLoadedChange();
  if (result == NO_ERROR && (kind == kChangeTableStructure || kind == kChangeHyperlink))
    result = BroadcastUndoRedoSelection();
  return result;
}

BrmResult DWordModelBase::Redo() {
  if (changeLog == nullptr) return generalErrNotInitialized;
  BrmResult result = ConditionallyEndLinkedChange();
  // At the last change there is nothing to redo, and the result of closing the open step is
  // returned.
  if (changeLog->GetCurrentChangeNumber() >= changeLog->GetChangeCount() || result != NO_ERROR) return result;
  unsigned before = 0;
  unsigned after = 0;
  result = changeLog->GetPosition(&before);
  if (result == NO_ERROR) result = changeLog->LoadNextChange();
  if (result == NO_ERROR) result = changeLog->GetPosition(&after);
  // An unchanged position shows that no further record was loaded, so the call ends without an
  // error.
  if (result != NO_ERROR || after == before) return result;
  dataChangeMessage->SetKind(DDataChangeMessage::kKindNotDescribed);
  const bool severalSelections = changeLog->GetFlag(DGenericChange::kSeveralSelections);
  DSelection accumulated{kPositionNotSet, kPositionNotSet};
  MaintainedSelection maintained;
  if (changeLog->GetKind() == kChangeReplace) {
    result = CreateMaintainedSelection(&maintained.copy, &maintained.count, &maintained.story);
    if (result != NO_ERROR) return result;
  }
  result = BroadcastSelectionClear();
  // These describe the first record of the run and are saved now, because the loop loads further
  // records over it.
  const DomainType runStory = changeLog->GetDomain();
  const uint32_t runKind = changeLog->GetKind();
  const uint32_t changeNumber = changeLog->GetCurrentChangeNumber();
  bool textChanged = false;
  // A run ends at its last record, or where the log or the change numbers end.
  while (result == NO_ERROR) {
    textChanged = textChanged || changeLog->HasStart();
    result = StepRecord(true, maintained.copy, maintained.count, maintained.story, severalSelections, &accumulated);
    if (result != NO_ERROR || changeLog->GetFlag(DGenericChange::kLastOfRun)) break;
    if (changeLog->GetCurrentChangeNumber() >= changeLog->GetChangeCount()) break;
    result = changeLog->GetPosition(&before);
    if (result == NO_ERROR) result = changeLog->LoadNextChange();
    if (result == NO_ERROR) result = changeLog->GetPosition(&after);
    if (result != NO_ERROR || after == before) break;
  }
  if (result != NO_ERROR) return result;
  // For redo the formatting steps with one selection only gather their range, so the record
  // receives it here, once the run is complete.
  if (IsFormattingChange(runKind) && undo_redo::IsSet(accumulated.start)) {
    DataChange* last = nullptr;
    result = dataChangeMessage->GetLastDataChangeForDomain(runStory, &last);
    if (result != NO_ERROR) return result;
    UpdateDataChangeSelection(last, accumulated.start, accumulated.end, accumulated.start, accumulated.end);
  }
  result = SetRedoSelection(changeNumber, runStory, runKind, textChanged, maintained.count, maintained.copy);
  if (result != NO_ERROR) return result;
  if (!textChanged) {
    result = BroadcastUndoRedoSelection();
  } else if (changeLog->GetKind() != kChangeReplace) {
    dataChangeMessage->AddFlags(DDataChangeMessage::kFromUndoRedo);
    // The last record may belong to another story, and the broadcast picks its record by the
    // current domain, so the run's story is set again.
    result = SetDataDomain(runStory);
    if (changeLog->GetFlag(DGenericChange::kRepaginate)) dataChangeMessage->AddFlags(DDataChangeMessage::kRepaginate);
    if (result == NO_ERROR) result = BroadcastDataChange();
    // The broadcast normally empties the message itself; this covers the paths on which it was not
    // reached or returned early.
    dataChangeMessage->InitDataChanges();
  }
  changeLog->ClearLoadedChange();
  return result;
}

// ---- where the selection goes after undo and redo -----------------------------------------------

// A position that is not plain editable text moves to the start of its editable range, or, for the
// end of a range, to the end of the editable range holding the character before it.
BrmResult DWordModelBase::SnapToEditable(DomainType story, uint32_t position, bool atEnd, uint32_t* snapped) {
  *snapped = position;
  // The end of a range is exclusive, so the character in front of it is the one examined; at
  // position 0 there is none and the position itself is used.
  const uint32_t probe = atEnd && position > 0 ? position - 1 : position;
  unsigned start = 0;
  unsigned end = 0;
  bool plain = true;
  BrmResult result = GetEditableRange(story, probe, &start, &end, &plain);
  if (result != NO_ERROR || plain) return result;
  *snapped = atEnd ? end : start;
  return NO_ERROR;
}

// Selects what the last data change describes: the whole changed range, or a caret behind it when
// range is false.
BrmResult DWordModelBase::SelectionFromDataChange(DomainType story, bool range) {
  DataChange* last = nullptr;
  BrmResult result = dataChangeMessage->GetLastDataChangeForDomain(story, &last);
  if (result != NO_ERROR) return result;
  // A run without text positions leaves no range to select from: the selection stays.
  if (!undo_redo::IsSet(last->postStart) || !undo_redo::IsSet(last->postEnd)) return NO_ERROR;
  DSelection selection{last->postStart, last->postEnd};
  if (!range) selection.start = selection.end;
  // A caret is snapped once and copied to both ends, so it stays a caret; the ends of a range are
  // snapped separately, the start backwards and the end forwards.
  if (selection.IsInsertionPoint()) {
    result = SnapToEditable(story, selection.start, false, &selection.start);
    selection.end = selection.start;
  } else {
    result = SnapToEditable(story, selection.start, false, &selection.start);
    if (result == NO_ERROR) result = SnapToEditable(story, selection.end, true, &selection.end);
  }
  if (result != NO_ERROR) return result;
  return SetSelectionInternal(1, &selection, false);
}

// A selection stored for this change number comes first, and failing that the range of the data
// change is selected. For a replacement the kept selections are applied last and so prevail.
BrmResult DWordModelBase::SetUndoSelection(DomainType story, uint32_t kind, unsigned count,
                                           const DSelection* maintained) {
  const uint32_t n = changeLog->GetCurrentChangeNumber();
  bool foundUndo = false;
  bool foundRedo = false;
  BrmResult result = undoSelections->CheckSelectionStorage(true, n, &foundUndo);
  if (result == NO_ERROR && foundUndo) result = undoSelections->ReadStoredSelection(true);
  // The redo store is searched and read alongside the undo store, but the selection below comes
  // from the undo store.
  if (result == NO_ERROR) result = redoSelections->CheckSelectionStorage(true, n, &foundRedo);
  if (result == NO_ERROR && foundRedo) result = redoSelections->ReadStoredSelection(true);
  if (result == NO_ERROR) {
    if (foundUndo) {
      uint32_t storedCount = 0;
      const DSelection* stored = nullptr;
      result = undoSelections->GetStoredSelection(&storedCount, &stored);
      if (result == NO_ERROR) result = SetSelectionInternal(storedCount, stored, false);
      if (result == NO_ERROR && kind == kChangeReplace)
        result = SetSelection(story, count, maintained, kSelectionSourceModel, false, kNoLimit, kNoLimit);
    } else if (kind == kChangeReplace) {
      result = SetSelection(story, count, maintained, kSelectionSourceModel, false, kNoLimit, kNoLimit);
    } else {
      result = SelectionFromDataChange(story, true);
    }
  }
  // Both stores drop what they loaded even after an error, so that a later undo or redo does not
  // pick it up.
  undoSelections->ClearStoredSelection();
  redoSelections->ClearStoredSelection();
  return result;
}

// A redone run that recorded no text position, is no replacement and has no stored selection
// leaves the selection as it is; the broadcast of the current selection follows.
BrmResult DWordModelBase::SetRedoSelection(uint32_t changeNumber, DomainType story, uint32_t kind, bool textChanged,
                                           unsigned count, const DSelection* maintained) {
  // The sources are tried in a fixed order: the kept selections for a replacement, then the redo
  // store, then the changed text, then the undo store.
  bool foundUndo = false;
  bool foundRedo = false;
  BrmResult result = undoSelections->CheckSelectionStorage(false, changeNumber, &foundUndo);
  if (result == NO_ERROR && foundUndo) result = undoSelections->ReadStoredSelection(false);
  if (result == NO_ERROR) result = redoSelections->CheckSelectionStorage(false, changeNumber, &foundRedo);
  if (result == NO_ERROR && foundRedo) result = redoSelections->ReadStoredSelection(false);
  if (result == NO_ERROR) {
    uint32_t storedCount = 0;
    const DSelection* stored = nullptr;
    if (kind == kChangeReplace) {
      result = SetSelection(story, count, maintained, kSelectionSourceModel, false, kNoLimit, kNoLimit);
    } else if (foundRedo) {
      result = redoSelections->GetStoredSelection(&storedCount, &stored);
      if (result == NO_ERROR) result = SetSelectionInternal(storedCount, stored, false);
    } else if (textChanged && !(foundUndo && IsFormattingChange(kind))) {
      // Redone formatting selects its range, while redone text leaves a caret at the end of what
      // was put in.
      result = SelectionFromDataChange(story, IsFormattingChange(kind));
    } else if (foundUndo) {
      result = undoSelections->GetStoredSelection(&storedCount, &stored);
      if (result == NO_ERROR) result = SetSelectionInternal(storedCount, stored, false);
    }
  }
  undoSelections->ClearStoredSelection();
  redoSelections->ClearStoredSelection();
  return result;
}

}  // namespace lettrino
