/*
 * Plays editing gestures on the fake model by doing by hand the steps of an edit. A gesture opens
 * or joins a linked change, stores the selection under its first change number, alters the
 * stories, logs the same edit and broadcasts it where text has changed. Stories, selections and
 * messages use positions within the story, while the change log takes document positions.
 * EndGesture must follow, since it stores the closing selection and ends the linked change.
 */
#include "lettrino-engine/model/tests/support/ModelHarness.h"

#include "lettrino-engine/model/DSelectionChange.h"

namespace lettrino::test {

// Converts with the current domain, so the result is right only while the edited story is the
// current one.
uint32_t Editor::Doc(uint32_t position) const {
  uint32_t document = 0;
  model->domains.DomainCP2DocumentCP(position, &document);
  return document;
}

// Sets the whole selection set in the current story with no limits; several ranges can be selected
// at once.
BrmResult Editor::Select(const std::vector<DSelection>& set) {
  return model->SetSelection(model->domains.GetCurrentDomain(), static_cast<unsigned>(set.size()), set.data(),
                             static_cast<SelectionSourceType>(1), false, kNoLimit, kNoLimit);
}

// The selection before the gesture is stored under its first change number.
BrmResult Editor::Begin(DataChangeType kind) {
  // Must be read before StartLinkedChange, after which the log may already be in a change.
  const bool fresh = !model->GetChangeLog()->IsInChange();
  BrmResult result = model->StartLinkedChange(kind, false);
  if (result != NO_ERROR) return result;
  // Typing on within an open gesture skips this, so the first number and the selection stored
  // under it are kept. A gesture flag left over from a change that has since closed does not
  // prevent a new start.
  if (fresh || !inGesture) {
    gestureChange = model->GetChangeLog()->GetCurrentChangeNumber();
    inGesture = true;
    result = model->GetSelectionChangeFile(false)->Store(gestureChange);
  }
  return result;
}

// Does nothing without an open gesture. The selection goes under the gesture's first number, not
// the current one. The change is ended even if storing fails, and the earlier error is the one
// returned.
BrmResult Editor::EndGesture() {
  if (!inGesture) return NO_ERROR;
  inGesture = false;
  BrmResult result = model->GetSelectionChangeFile(true)->Store(gestureChange);
  BrmResult ended = model->ConditionallyEndLinkedChange();
  return result != NO_ERROR ? result : ended;
}

// Typing "abc" at 5 inserts there, logs 3 characters, grows the domain by 3 and leaves the
// insertion point at 8.
BrmResult Editor::Type(uint32_t position, const std::u16string& text, char look) {
  BrmResult result = Begin(kChangeText);
  if (result != NO_ERROR) return result;
  const DomainType story = model->domains.GetCurrentDomain();
  const uint32_t count = static_cast<uint32_t>(text.size());
  model->stories->Insert(story, position, text, look);
  model->GetChangeLog()->AddText(DGenericChange::kNoTextbox, Doc(position), count);
  model->domains.UpdateDomainSize(static_cast<int32_t>(count));
  DDataChangeMessage* message = model->GetDataChangeMessage();
  // Records the empty range before the edit; the delta calls that follow then describe its growth.
  model->StoreDataChangeSelection(DSelection{position, position}, DGenericChange::kNoTextbox, message);
  message->UpdateDelta(story, DGenericChange::kNoTextbox, static_cast<int32_t>(count));
  message->UpdatePostEditRangeByDelta(story, DGenericChange::kNoTextbox, static_cast<int32_t>(count));
  result = model->BroadcastDataChange();
  if (result == NO_ERROR) result = Select({DSelection{position + count, position + count}});
  return result;
}

// Needs from <= to, as the length is an unsigned difference. Delete(4, 7) removes 3 characters,
// passes -3 as the delta and puts the insertion point at 4.
BrmResult Editor::Delete(uint32_t from, uint32_t to) {
  BrmResult result = Begin(kChangeText);
  if (result != NO_ERROR) return result;
  const DomainType story = model->domains.GetCurrentDomain();
  // Taken before the story and the domain size change, so the log gets the position as it was
  // before the edit.
  const uint32_t doc = Doc(from);
  model->stories->Remove(story, from, to - from);
  model->GetChangeLog()->RemoveText(DGenericChange::kNoTextbox, doc, doc + (to - from));
  model->domains.UpdateDomainSize(-static_cast<int32_t>(to - from));
  DDataChangeMessage* message = model->GetDataChangeMessage();
  model->StoreDataChangeSelection(DSelection{from, to}, DGenericChange::kNoTextbox, message);
  message->UpdateDelta(story, DGenericChange::kNoTextbox, -static_cast<int32_t>(to - from));
  message->UpdatePostEditRangeByDelta(story, DGenericChange::kNoTextbox, -static_cast<int32_t>(to - from));
  result = model->BroadcastDataChange();
  if (result == NO_ERROR) result = Select({DSelection{from, from}});
  return result;
}

// Count must not exceed position, or the start wraps to a huge number. Backspace(7, 3) deletes
// 4..7.
BrmResult Editor::Backspace(uint32_t position, uint32_t count) { return Delete(position - count, position); }

// Leaves the gesture open, so the later EndGesture stores the closing selection under startChange.
BrmResult Editor::FormatRanges(const std::vector<DSelection>& ranges, char look) {
  BrmResult result = Select(ranges);
  uint32_t startChange = 0;
  if (result == NO_ERROR) result = model->StartFormatEdit(&startChange);
  // The formatted ranges are the selection before and after the gesture.
  gestureChange = startChange;
  inGesture = true;
  if (result == NO_ERROR) result = model->GetSelectionChangeFile(false)->Store(startChange);
  if (result == NO_ERROR) result = model->StartLinkedChange(kChangeFormat, false);
  const DomainType story = model->domains.GetCurrentDomain();
  for (size_t i = 0; i < ranges.size() && result == NO_ERROR; ++i) {
    const DSelection range = ranges[i].Ordered();
    // The first range uses the change just started; three ranges make one start and two links,
    // which belong to one run.
    if (i > 0) result = model->LinkChange(kChangeFormat);
    if (result != NO_ERROR) break;
    model->GetChangeLog()->FormatText(DGenericChange::kNoTextbox, Doc(range.start), Doc(range.end));
    model->stories->Format(story, range.start, range.end, look);
  }
  DSelection combined{};
  if (result == NO_ERROR) result = model->GetSelectionManager()->GetAllCombined(&combined);
  if (result == NO_ERROR) result = model->EndFormatEdit(startChange, combined, false);
  return result;
}

// Ranges must be in ascending order and must not overlap. Neither the selection nor the message
// records are set here; a single broadcast follows the last replacement.
BrmResult Editor::Replace(const std::vector<DSelection>& ranges, const std::u16string& text) {
  BrmResult result = Begin(kChangeReplace);
  const DomainType story = model->domains.GetCurrentDomain();
  // Working from the end keeps the earlier offsets valid: with 2..4 and 8..10 replaced by "abc",
  // doing 2..4 first would push the second range to 9..11.
  for (size_t i = ranges.size(); i-- > 0 && result == NO_ERROR;) {
    const DSelection range = ranges[i].Ordered();
    if (i + 1 < ranges.size()) result = model->LinkChange(kChangeReplace);
    if (result != NO_ERROR) break;
    const uint32_t doc = Doc(range.start);
    model->stories->Remove(story, range.start, range.end - range.start);
    model->GetChangeLog()->RemoveText(DGenericChange::kNoTextbox, doc, doc + (range.end - range.start));
    model->stories->Insert(story, range.start, text, '0');
    model->GetChangeLog()->AddText(DGenericChange::kNoTextbox, doc, static_cast<uint32_t>(text.size()));
    // Applied per range, so the next position is converted with up-to-date sizes; three characters
    // for two gives +1.
    model->domains.UpdateDomainSize(static_cast<int32_t>(text.size()) - static_cast<int32_t>(range.end - range.start));
  }
  if (result == NO_ERROR) result = model->BroadcastDataChange();
  return result;
}

}  // namespace lettrino::test
