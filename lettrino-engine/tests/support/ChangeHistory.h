// Undo and redo of a word model through its whole change history.
#pragma once

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DWordState.h"

namespace lettrino::test {

// The change number is read again before each Undo, so the loop ends at zero or at the first
// failing step, whose code is returned.
inline BrmResult UndoAll(DWordModelBase* model) {
  DWordState* state = nullptr;
  BrmResult rc = model->GetWordStatePointer(&state);
  if (rc != NO_ERROR || state == nullptr) return generalErrNotInitialized;
  while (rc == NO_ERROR && state->GetCurrentChangeNumber() > 0) rc = model->Undo();
  return rc;
}

// With three changes and the position at one, two steps of one change each end the loop.
inline BrmResult RedoAll(DWordModelBase* model) {
  DWordState* state = nullptr;
  BrmResult rc = model->GetWordStatePointer(&state);
  if (rc != NO_ERROR || state == nullptr) return generalErrNotInitialized;
  while (rc == NO_ERROR && state->GetCurrentChangeNumber() < state->GetChangeCount()) rc = model->Redo();
  return rc;
}

}  // namespace lettrino::test
