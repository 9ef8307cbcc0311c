// Recovering the edits of a session that ended without closing its document, whatever its format:
// the change log's complete runs are redone over the document made again from its file.
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DWordState.h"

namespace lettrino {

BrmResult DWordModelBase::ReplayCompleteChanges(uint32_t known) {
  DWordState* wordState = nullptr;
  if (GetWordStatePointer(&wordState) != NO_ERROR || wordState == nullptr || changeLog == nullptr)
    return generalErrNotInitialized;
  unsigned complete = 0;
  BrmResult rc = changeLog->GetNumberOfCompleteRecords(&complete);
  // A state that counts fewer changes than the log holds (its last flush was lost, or changes had
  // been undone) replays only those.
  if (rc == NO_ERROR && known < complete) rc = changeLog->GetNumberOfCompleteRecords(&complete, known);
  if (rc != NO_ERROR) return rc;
  wordState->SetChangeNumbers(0, complete);
  for (uint32_t before = 0; rc == NO_ERROR && wordState->GetCurrentChangeNumber() < complete;) {
    before = wordState->GetCurrentChangeNumber();
    rc = Redo();
    if (rc == NO_ERROR && wordState->GetCurrentChangeNumber() == before) break;
  }
  // What was not redone is gone with the log's tail.
  if (rc == NO_ERROR) {
    const uint32_t reached = wordState->GetCurrentChangeNumber();
    wordState->SetChangeNumbers(reached, reached);
  }
  return rc;
}

}  // namespace lettrino
