// Undo and redo of a word-package model through its whole change history, and the bytes of a story
// part as its stream holds them, for the edit tests that compare parts byte for byte.
#pragma once

#include <string>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/tests/support/StreamBufferBytes.h"
#include "package/stream/DStreamBuffer.h"

namespace xml_model_test {

inline std::string StoryPartBytes(lettrino::DXmlDomainPart* part) {
  if (part == nullptr) return "(no part)";
  return lettrino::test::StreamBufferBytes(part->GetStreamBuffer());
}

inline BrmResult UndoAll(lettrino::DXmlWordModel* model) {
  lettrino::DWordState* state = nullptr;
  BrmResult rc = model->GetWordStatePointer(&state);
  if (rc != NO_ERROR || state == nullptr) return generalErrNotInitialized;
  while (rc == NO_ERROR && state->GetCurrentChangeNumber() > 0) rc = model->Undo();
  return rc;
}

inline BrmResult RedoAll(lettrino::DXmlWordModel* model) {
  lettrino::DWordState* state = nullptr;
  BrmResult rc = model->GetWordStatePointer(&state);
  if (rc != NO_ERROR || state == nullptr) return generalErrNotInitialized;
  while (rc == NO_ERROR && state->GetCurrentChangeNumber() < state->GetChangeCount()) rc = model->Redo();
  return rc;
}

}  // namespace xml_model_test
