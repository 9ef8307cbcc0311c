/*
 * Builds a small in-memory document on top of the word model base and makes its edits undoable. An
 * edit to a story is applied at once and then filed under the change log's current number; undo
 * and redo look the edits up by that number and run them through the same routine in opposite
 * directions. The constructor wires the stories and the save state behind one messenger, which
 * listens on the stream shift and change channels, and the destructor takes this apart again.
 * Saving writes the main story only and can be told to fail halfway.
 */
#include "lettrino-engine/model/tests/support/FakeWordModel.h"

#include <algorithm>

#include "lettrino-engine/model/DSelectionChange.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

// The caller must have started a change first, since the edit is filed under whatever number the
// log has now. The format string gets one byte per inserted character, which keeps both strings of
// the story equally long.
void FakeStories::Insert(uint32_t story, uint32_t position, const std::u16string& inserted, char look) {
  Edit edit{Edit::kInsert, story, position, inserted, "", std::string(inserted.size(), look)};
  Apply(edit, true);
  changes[log->GetCurrentChangeNumber()].push_back(edit);
}

// Copies the characters and their format bytes before erasing them, as undo has no other source
// for them. A count running past the end is cut by substr, and the erase then uses the cut length.
void FakeStories::Remove(uint32_t story, uint32_t position, uint32_t count) {
  Edit edit{
      Edit::kRemove, story, position, text[story].substr(position, count), format[story].substr(position, count), ""};
  Apply(edit, true);
  changes[log->GetCurrentChangeNumber()].push_back(edit);
}

// Needs from <= to <= the story's length: the new bytes number to - from, while the saved old ones
// stop at the end of the story.
void FakeStories::Format(uint32_t story, uint32_t from, uint32_t to, char look) {
  Edit edit{Edit::kFormat, story, from, u"", format[story].substr(from, to - from), std::string(to - from, look)};
  Apply(edit, true);
  changes[log->GetCurrentChangeNumber()].push_back(edit);
}

void FakeStories::Apply(const Edit& edit, bool forward) {
  std::u16string& chars = text[edit.story];
  std::string& looks = format[edit.story];
  // True for an insertion going forward and for a removal being undone; the other two combinations
  // erase. For a format edit the value is not used.
  const bool insert = (edit.kind == Edit::kInsert) == forward;
  switch (edit.kind) {
    case Edit::kInsert:
    case Edit::kRemove: {
      // An insertion carries its looks in formatAfter, a removal in formatBefore; the other string
      // is empty.
      const std::string& savedLooks = edit.kind == Edit::kInsert ? edit.formatAfter : edit.formatBefore;
      if (insert) {
        chars.insert(edit.position, edit.text);
        looks.insert(edit.position, savedLooks);
      } else {
        chars.erase(edit.position, edit.text.size());
        looks.erase(edit.position, edit.text.size());
      }
      break;
    }
    case Edit::kFormat:
      // Replacing a run by one of equal length leaves the positions of the other edits valid.
      looks.replace(edit.position, edit.formatAfter.size(), forward ? edit.formatAfter : edit.formatBefore);
      break;
  }
}

// Changes undone before this one can no longer be redone.
BrmResult FakeStories::StartChange() {
  // With 5 changes logged and the current number back at 3, the edits filed under 3 and 4 are
  // dropped. Left in place, they would be mixed with the new edits filed under 3.
  const uint32_t current = log->GetCurrentChangeNumber();
  if (current != log->GetChangeCount()) changes.erase(changes.lower_bound(current), changes.end());
  return NO_ERROR;
}

// Takes the change just before the log's current number, so the log must not have stepped back
// yet. At number 0 the key wraps to 4294967295, under which nothing is found. A change without
// story edits is no error.
BrmResult FakeStories::Undo() {
  auto found = changes.find(log->GetCurrentChangeNumber() - 1);
  if (found == changes.end()) return NO_ERROR;
  // Runs backwards because later edits were placed in text the earlier ones had already altered: a
  // removal followed by an insertion at the same spot must lose the insertion first.
  for (auto edit = found->second.rbegin(); edit != found->second.rend(); ++edit) Apply(*edit, false);
  return NO_ERROR;
}

// Reapplies the change filed under the current number itself, in the order the edits were made.
BrmResult FakeStories::Redo() {
  auto found = changes.find(log->GetCurrentChangeNumber());
  if (found == changes.end()) return NO_ERROR;
  for (const Edit& edit : found->second) Apply(edit, true);
  return NO_ERROR;
}

// The order matters: the change log is fetched for the state and the stories only after
// LoadGeneralChangeObjects. Lengths must not be negative, as they also size the format strings.
FakeWordModel::FakeWordModel(std::array<int32_t, 7> lengths, const std::string& folder)
    : fib(lengths), extender(folder) {
  params.extender = &extender;
  params.workingFilePrefix = "7";
  params.domainManager = &domains;
  InitGeneralObjects(&extender, &domains);
  state.Load(&params, GetSelectionManager(), nullptr);
  LoadGeneralChangeObjects("7", 0, true);
  GetChangeLog()->SetWordState(&state);
  stories = new FakeStories(GetChangeLog());
  for (uint32_t story = 0; story < 7; ++story) {
    // The letters repeat after 26, so position 27 holds 'b'; a test can predict the character at a
    // position.
    for (int32_t i = 0; i < lengths[story]; ++i) stories->text[story] += static_cast<char16_t>(u'a' + i % 26);
    stories->format[story] = std::string(lengths[story], '0');
  }
  objects[0] = stories;
  objects[1] = &state;
  messenger.Init(objects, 2);
  extender.GetListenerManager()->RegisterListener(kChannelStreamShift, &messenger);
  extender.GetListenerManager()->RegisterListener(kChannelChange, &messenger);
  GetSelectionManager()->Add(0, 0);
}

// The messenger is unregistered first, so no message can reach the stories or the state through it
// while they are being taken down.
FakeWordModel::~FakeWordModel() {
  extender.GetListenerManager()->UnregisterListener(kChannelStreamShift, &messenger);
  extender.GetListenerManager()->UnregisterListener(kChannelChange, &messenger);
  UnloadGeneralChangeObjects(true);
  state.UnLoad(true);
  delete stories;
}

// Ignores the position and offers the whole story as plain editable text; a story of kDomainNone
// or beyond gives the empty range 0..0.
BrmResult FakeWordModel::GetEditableRange(DomainType story, unsigned, unsigned* start, unsigned* end, bool* plain) {
  *start = 0;
  *end = story < kDomainNone ? static_cast<unsigned>(stories->text[story].size()) : 0;
  *plain = true;
  return NO_ERROR;
}

BrmResult FakeWordModel::SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) {
  return ReplaceSelectionSet(count, selections, userChange);
}

// Works on the current story and ignores the position passed in; both ends are converted from
// story to document positions.
BrmResult FakeWordModel::GetSubdocEntryRange(unsigned, unsigned* start, unsigned* end) {
  const DomainType story = domains.GetCurrentDomain();
  domains.DomainCP2DocumentCP(0, start);
  domains.DomainCP2DocumentCP(story < kDomainNone ? static_cast<uint32_t>(stories->text[story].size()) : 0, end);
  return NO_ERROR;
}

// Writes two bytes per character, low byte first: 'a' (0x0061) becomes 61 00.
BrmResult FakeWordModel::ModelSpecificSave(VFile* file, unsigned char, unsigned* check) {
  const std::u16string& main = stories->text[0];
  std::vector<uint8_t> bytes;
  for (char16_t c : main) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  // For 10 characters there are 20 bytes, and a requested failure still writes the first 10,
  // leaving a partly written file behind.
  const unsigned count = saveFailure != NO_ERROR ? static_cast<unsigned>(bytes.size() / 2)
                                                 : static_cast<unsigned>(bytes.size());
  BrmResult result = file->Seek(VFile::kFromEnd, 0);
  if (result == NO_ERROR && count > 0) result = file->Write(count, bytes.data(), nullptr);
  // A real seek or write error is reported ahead of the requested one, and in both cases the check
  // is left unset.
  if (result != NO_ERROR) return result;
  if (saveFailure != NO_ERROR) return saveFailure;
  *check = static_cast<unsigned>(main.size());
  return NO_ERROR;
}

}  // namespace lettrino::test
