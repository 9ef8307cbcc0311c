// The clean-up of story markers before a save: a note story whose references are all gone loses
// its leftover text, so that the saved file's story counts describe only text that belongs to
// something.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/fields/DFndRef.h"

namespace lettrino {

// Only the note stories are cleaned: shapes and comments keep their markers, and the final paragraph
// mark keeps the properties the document gave it.
BrmResult DWordModel::CleanUpMarkers() { return UpdateSubdocMarker(); }

BrmResult DWordModel::UpdateSubdocMarker() {
  static constexpr DomainType kNoteStories[2] = {kDomainFootnote, kDomainEndnote};
  DDomainManager* domains = GetDomainManager();
  const DomainType before = domains->GetCurrentDomain();
  BrmResult rc = NO_ERROR;
  for (unsigned i = 0; i < 2 && rc == NO_ERROR; ++i) {
    const DPointPlex* references = Notes(kNoteStories[i]).references;
    if (references == nullptr || references->GetCount() != 0) continue;
    rc = SetDataDomain(kNoteStories[i]);
    const uint32_t length = domains->GetDomainSize();
    if (rc != NO_ERROR || length == 0) continue;
    const uint32_t start = domains->StoryStart(kNoteStories[i]);
    rc = StartLinkedChange(kChangeText, true);
    if (rc == NO_ERROR)
      rc = RemoveText(start, start + length, 0, length, DGenericChange::kNoTextbox, nullptr, 0);
    BrmResult ended = EndLinkedChange();
    if (rc == NO_ERROR) rc = ended;
    ClearDataCaches(0xF);
  }
  BrmResult restored = SetDataDomain(before);
  return rc != NO_ERROR ? rc : restored;
}

}  // namespace lettrino
