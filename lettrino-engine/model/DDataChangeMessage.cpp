/*
 * Keeps a list of change records for each story, which an edit fills step by step and a broadcast
 * then hands to listeners. Updates look up a record by story, and by text box in the text box
 * story, create one if none fits, and then shift its ranges or its delta. The message owns the
 * records: a pointer it hands out lasts until that record is deleted, merged away or cleared by
 * InitDataChanges, which also resets the flags and kind for the next edit.
 */
#include "lettrino-engine/model/DDataChangeMessage.h"

#include <new>

namespace lettrino {

// The story is not checked here, so the caller keeps it below kStories. The records are deleted
// before the vector is cleared, because afterwards their pointers are gone.
BrmResult DDataChangeMessage::InitDataChange(uint32_t story) {
  DVector<DataChange*>& records = changes[story];
  for (unsigned i = 0; i < records.GetCount(); ++i) delete records[i];
  records.Clear();
  return NO_ERROR;
}

BrmResult DDataChangeMessage::InitDataChanges() {
  flags = 0;
  kind = 0;
  BrmResult first = NO_ERROR;
  for (uint32_t story = 0; story < kStories; ++story) {
    BrmResult result = InitDataChange(story);
    if (first == NO_ERROR) first = result;
  }
  return first;
}

uint32_t DDataChangeMessage::GetNumChangesForDomain(uint32_t story) const {
  return story < kStories ? changes[story].GetCount() : 0;
}

// True means that at least one record is waiting, so callers must not read the result as "is
// empty".
bool DDataChangeMessage::CheckEmpty() const {
  for (uint32_t story = 0; story < kStories; ++story)
    if (changes[story].GetCount() > 0) return true;
  return false;
}

// The record may be null when the caller does not need the pointer. If the vector cannot take the
// new record, it is deleted here, as nothing else owns it, and the output stays untouched.
BrmResult DDataChangeMessage::AddDataChangeForDomain(uint32_t story, DataChange** record) {
  if (story >= kStories) return generalErrInvalidParameter;
  auto* added = new (std::nothrow) DataChange(story);
  if (added == nullptr) return generalErrMemoryError;
  BrmResult result = changes[story].AddItem(added);
  if (result != NO_ERROR) {
    delete added;
    return generalErrMemoryError;
  }
  if (record != nullptr) *record = added;
  return NO_ERROR;
}

BrmResult DDataChangeMessage::GetDataChangeForDomainAndIndex(uint32_t story, uint32_t index, bool create,
                                                             DataChange** record) {
  if (story >= kStories || record == nullptr) return generalErrInvalidParameter;
  const uint32_t count = changes[story].GetCount();
  if (create ? index > count : index >= count) return generalErrInvalidParameter;
  // With create set, a record is made only for a story that has none, and the check above then
  // allows only index 0.
  if (create && count == 0) return AddDataChangeForDomain(story, record);
  if (index >= count) return generalErrInvalidParameter;
  *record = changes[story][index];
  return NO_ERROR;
}

// An empty story gets a new record, so an update can arrive before any record was added.
BrmResult DDataChangeMessage::GetLastDataChangeForDomain(uint32_t story, DataChange** record) {
  if (story >= kStories || record == nullptr) return generalErrInvalidParameter;
  const uint32_t count = changes[story].GetCount();
  if (count == 0) return AddDataChangeForDomain(story, record);
  *record = changes[story][count - 1];
  return NO_ERROR;
}

// The last record of the first run of records carrying the identifier.
BrmResult DDataChangeMessage::GetLastDataChangeForTextboxId(int32_t id, uint32_t story, DataChange** record) {
  if (story >= kStories || record == nullptr) return generalErrInvalidParameter;
  DVector<DataChange*>& records = changes[story];
  bool matched = false;
  // With ids 3, 3, 7, 3, a search for 3 stops at the 7 and returns the second record, not the
  // fourth.
  for (unsigned i = 0; i < records.GetCount(); ++i) {
    if (records[i]->textboxId == id) {
      *record = records[i];
      matched = true;
    } else if (matched) {
      break;
    }
  }
  if (matched) return NO_ERROR;
  const uint32_t count = records.GetCount();
  // A last record not yet tied to a text box is taken over by this one, so no unassigned record is
  // left beside a new one.
  if (story == kTextboxStory && count > 0 && records[count - 1]->textboxId == static_cast<int32_t>(kPositionNotSet)) {
    records[count - 1]->textboxId = id;
    *record = records[count - 1];
    return NO_ERROR;
  }
  BrmResult result = AddDataChangeForDomain(story, record);
  if (result == NO_ERROR) (*record)->textboxId = id;
  return result;
}

BrmResult DDataChangeMessage::GetRecordFor(uint32_t story, int32_t textboxId, DataChange** record) {
  if (story == kTextboxStory) return GetLastDataChangeForTextboxId(textboxId, story, record);
  return GetLastDataChangeForDomain(story, record);
}

// The flag goes on the story's last record, whichever text box that belongs to, and not on the
// message's own flags.
BrmResult DDataChangeMessage::AddFlagForDomain(uint32_t story, uint32_t flag) {
  DataChange* record = nullptr;
  BrmResult result = GetLastDataChangeForDomain(story, &record);
  if (result == NO_ERROR) record->flags |= flag;
  return result;
}

BrmResult DDataChangeMessage::StoreInitialSelection(uint32_t story, int32_t textboxId, uint32_t start, uint32_t end) {
  DataChange* record = nullptr;
  BrmResult result = GetRecordFor(story, textboxId, &record);
  if (result != NO_ERROR) return result;
  // Both ranges start out equal; the two range updates below then move them apart.
  record->preStart = record->postStart = start;
  record->preEnd = record->postEnd = end;
  return NO_ERROR;
}

BrmResult DDataChangeMessage::UpdateDelta(uint32_t story, int32_t textboxId, int32_t delta) {
  DataChange* record = nullptr;
  BrmResult result = GetRecordFor(story, textboxId, &record);
  // Only the running delta changes here; the ranges have their own updates.
  if (result == NO_ERROR) record->delta = AddDelta(record->delta, delta);
  return result;
}

BrmResult DDataChangeMessage::UpdatePostEditRangeByDelta(uint32_t story, int32_t textboxId, int32_t delta) {
  DataChange* record = nullptr;
  BrmResult result = GetRecordFor(story, textboxId, &record);
  if (result != NO_ERROR) return result;
  // A negative delta works through unsigned wraparound. If the end passes the start, the two are
  // swapped to keep the range ordered: 10 to 12 with -5 gives an end of 7, stored as 7 to 10.
  record->postEnd += static_cast<uint32_t>(delta);
  if (record->postEnd < record->postStart) {
    const uint32_t end = record->postEnd;
    record->postEnd = record->postStart;
    record->postStart = end;
  }
  if (story != kTextboxStory) return NO_ERROR;
  // The other text boxes' records after this one move with the text; the changes of those before it
  // already moved this one's pre-edit range.
  int32_t before = 0;
  DVector<DataChange*>& records = changes[story];
  for (unsigned i = 0; i < records.GetCount(); ++i) {
    DataChange* other = records[i];
    if (other == record || other->textboxId == textboxId) continue;
    // Suppose another box's record starts at 4 with delta 3 and this one starts at 20: the other
    // stays put and its 3 is taken off this record's pre-edit range. Had it started at 30, its
    // post-edit range would have moved by this delta instead.
    if (other->postStart > record->postStart) {
      other->postStart += static_cast<uint32_t>(delta);
      other->postEnd += static_cast<uint32_t>(delta);
    } else {
      before = AddDelta(before, other->delta);
    }
  }
  if (before != 0) {
    record->preStart -= static_cast<uint32_t>(before);
    record->preEnd -= static_cast<uint32_t>(before);
  }
  return NO_ERROR;
}

BrmResult DDataChangeMessage::UpdatePreEditRangeByDelta(uint32_t story, int32_t delta) {
  DataChange* record = nullptr;
  BrmResult result = GetLastDataChangeForDomain(story, &record);
  if (result != NO_ERROR) return result;
  record->preEnd += static_cast<uint32_t>(delta);
  if (record->preEnd < record->preStart) {
    const uint32_t end = record->preEnd;
    record->preEnd = record->preStart;
    record->preStart = end;
  }
  // The swap above compares unsigned values, so an end that fell below zero looks huge and escapes
  // it. From 2 to 3 with -5 the end becomes 0xFFFFFFFE, which is -2 when signed, and the range
  // collapses to 0.
  if ((story == kTextboxStory || story == kHeaderTextboxStory) &&
      static_cast<int32_t>(record->preEnd) < static_cast<int32_t>(record->preStart)) {
    record->preStart = 0;
    record->preEnd = 0;
  }
  return NO_ERROR;
}

BrmResult DDataChangeMessage::ConditionallyCombineDataChanges(uint32_t story, uint32_t start, uint32_t end,
                                                              bool* createNew, DataChange** record) {
  if (story >= kStories || createNew == nullptr || record == nullptr) return generalErrInvalidParameter;
  *createNew = false;
  DVector<DataChange*>& records = changes[story];
  const uint32_t count = records.GetCount();
  if (count > 0) {
    DataChange* last = records[count - 1];
    // The last record already covers the range or starts at the same place, so nothing changes.
    // The output record is not written on this path, and the caller must not rely on it.
    if ((last->preStart <= start && last->preEnd >= end) || last->preStart == start) return NO_ERROR;
  }
  DataChange* merged = nullptr;
  // The first record lying wholly inside the range is widened to it, and later ones inside are
  // deleted. With 3 to 5, 8 to 9 and 30 to 31, a call for 0 to 10 leaves 0 to 10 and 30 to 31.
  for (unsigned i = 0; i < records.GetCount();) {
    DataChange* candidate = records[i];
    if (candidate->preStart < start || candidate->preEnd > end) {
      ++i;
      continue;
    }
    if (merged == nullptr) {
      merged = candidate;
      merged->preStart = merged->postStart = start;
      merged->preEnd = merged->postEnd = end;
      ++i;
      continue;
    }
    // The index stays where it is after a deletion, because the next record has moved into this
    // slot.
    BrmResult result = DeleteDataChange(story, i);
    if (result != NO_ERROR) return result;
  }
  *createNew = merged == nullptr;
  if (merged != nullptr) *record = merged;
  return NO_ERROR;
}

BrmResult DDataChangeMessage::DeleteDataChange(uint32_t story, uint32_t index) {
  if (story >= kStories || index >= changes[story].GetCount()) return generalErrInvalidParameter;
  delete changes[story][index];
  return changes[story].DeleteItem(index);
}

// Sorting reorders the lists, so afterwards the last record need not be the latest one added. It
// belongs after the updates that look for the last record.
void DDataChangeMessage::SortChangesForBroadcast() {
  for (uint32_t story = 0; story < kStories; ++story)
    if (changes[story].GetCount() > 1) changes[story].QuickSort(DDataChangeCompare, true);
}

}  // namespace lettrino
