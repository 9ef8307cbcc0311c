// What the word model keeps of a spell check between calls: the phase and its range, the word last
// handed out, and the user's selection to give back at the end.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DomainType.h"
#include "platform/core/VString.h"

namespace lettrino {

struct SpellCheckState {
  // Phases: within the selection, on to the end of the document, from the beginning up to the start
  // point; finished (or never started).
  static constexpr uint32_t kInSelection = 0;
  static constexpr uint32_t kToDocumentEnd = 1;
  static constexpr uint32_t kToStartPoint = 2;
  static constexpr uint32_t kFinished = 3;

  void Reset() {
    phase = savedPhase = kFinished;
    startPoint = position = rangeEnd = wordStart = wordEnd = 0;
    currentWord.Clear();
    resetPending = false;
    ForgetSelection();
  }
  void ForgetSelection() {
    savedSelection = DSelection{kNoLimit, kNoLimit};
    savedStory = kDomainNone;
  }
  bool HasSavedSelection() const { return savedStory != kDomainNone; }

  uint32_t phase = kFinished;
  uint32_t savedPhase = kFinished;  // the phase the next step resumes
  uint32_t startPoint = 0;          // document positions from here on
  uint32_t position = 0;
  uint32_t rangeEnd = 0;
  uint32_t wordStart = 0;
  uint32_t wordEnd = 0;
  VString currentWord;      // UTF-16; empty when no word is handed out
  bool correcting = false;  // a correction is being typed: the edit does not restart the check
  bool resetPending = false;
  DSelection savedSelection{kNoLimit, kNoLimit};  // in its story
  DomainType savedStory = kDomainNone;
};

}  // namespace lettrino
