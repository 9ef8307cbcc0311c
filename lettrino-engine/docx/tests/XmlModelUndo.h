// Undo and redo of a word-package model through its whole change history, and the bytes of a story
// part as its stream holds them, for the edit tests that compare parts byte for byte.
#pragma once

#include <string>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/tests/support/ChangeHistory.h"
#include "lettrino-engine/store/tests/support/StreamBufferBytes.h"
#include "package/stream/DStreamBuffer.h"

namespace xml_model_test {

inline std::string StoryPartBytes(lettrino::DXmlDomainPart* part) {
  if (part == nullptr) return "(no part)";
  return lettrino::test::StreamBufferBytes(part->GetStreamBuffer());
}

inline BrmResult UndoAll(lettrino::DXmlWordModel* model) { return lettrino::test::UndoAll(model); }

inline BrmResult RedoAll(lettrino::DXmlWordModel* model) { return lettrino::test::RedoAll(model); }

}  // namespace xml_model_test
