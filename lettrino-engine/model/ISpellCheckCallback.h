// The callback form of the spell check: the model hands each word to the callback, which may change
// it and says what to do with it; and what a spell-check step reports.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lettrino {

struct SpellCheckResult {
  // A word was handed out; the end of the selection, the end of the document was reached (the next
  // step goes on to the end, wraps to the beginning); the check is complete.
  static constexpr uint32_t kWordFound = 0;
  static constexpr uint32_t kSelectionEnd = 1;
  static constexpr uint32_t kDocumentEnd = 2;
  static constexpr uint32_t kComplete = 3;
  uint32_t value = kComplete;
};

class ISpellCheckCallback {
 public:
  // Actions: stop at this word (it is selected); replace it by the text as changed; anything else
  // goes on after it.
  static constexpr uint32_t kStop = 0;
  static constexpr uint32_t kReplace = 1;
  static constexpr uint32_t kGoOn = 2;
  virtual ~ISpellCheckCallback() = default;
  // word is UTF-16; *action arrives as kGoOn. An error ends the check step with it.
  virtual BrmResult CheckWord(VString* word, uint32_t* action) = 0;
};

}  // namespace lettrino
