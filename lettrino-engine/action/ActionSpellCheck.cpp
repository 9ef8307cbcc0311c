// The spell-check commands of the action manager: a spell check remembers the edit mode it began
// in; the form with a callback switches to edit mode 4 (editing refused, word corrections acting)
// and the end brings the remembered mode back.
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/IModel.h"

namespace lettrino {

BrmResult DActionManager::BeginSpellCheck() {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) {
    // Remembered after the pointer check, so a refused start does not overwrite the mode kept from
    // before. This form does not switch the mode itself.
    savedEditMode = EditMode();
    result = model->BeginSpellCheck();
  }
  return HandleError(result);
}

BrmResult DActionManager::BeginSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* found) {
  if (model == nullptr || appState == nullptr) return wpActionErrInvalidParam;
  // The mode must be read before the switch; read after it, EndSpellCheck would bring back the
  // spell-check mode.
  savedEditMode = EditMode();
  appState->SetAppEditMode(DAppState::kEditModeSpellCheck);
  return model->BeginSpellCheck(callback, found);
}

// Leaves the edit mode alone and relies on the begin with a callback to have switched it.
BrmResult DActionManager::ContinueSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* found) {
  if (model == nullptr || appState == nullptr) return wpActionErrInvalidParam;
  return model->ContinueSpellCheck(callback, found);
}

BrmResult DActionManager::SpellCheckGetNextWord(ltn_spell_check_result* found, VString** word,
                                                ltn_find_result* position) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->SpellCheckGetNextWord(found, word, position);
  // A check that was not started is an answer for the caller, returned past HandleError so that
  // the document stays open.
  return result == wdmErrSpellCheckNotStarted ? result : HandleError(result);
}

BrmResult DActionManager::SpellCheckSelectWord() {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->SpellCheckSelectWord();
  return result == wdmErrSpellCheckNoWord ? result : HandleError(result);
}

// The correction goes straight to the model, with no edit mode test here.
BrmResult DActionManager::SpellCheckCorrectWord(VString* word) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->CorrectWord(word);
  return result == wdmErrSpellCheckNoWord ? result : HandleError(result);
}

BrmResult DActionManager::EndSpellCheck() {
  if (model == nullptr || appState == nullptr) return wpActionErrInvalidParam;
  // The mode is restored before the model ends the check, so it is back even when that fails.
  // savedEditMode starts at 3, so an end without a begin sets mode 3.
  appState->SetAppEditMode(static_cast<DAppState::AppEditMode>(savedEditMode));
  return model->EndSpellCheck();
}

}  // namespace lettrino
