// What the word model keeps of a find cycle (find, replace, replace-all) and of a multi-find cycle
// between calls: the texts and options, the phase of the search and its range, the replacement
// count and the results of highlight-all.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/model/FindTextBuffer.h"
#include "package/DVector.h"
#include "platform/core/VString.h"

namespace lettrino {

struct FindReplaceState {
  // Procedure flags: stop and report at the end of the selection, at the end of the document; search
  // at most the character budget per call.
  static constexpr uint32_t kStopAtSelectionEnd = 0x1;
  static constexpr uint32_t kStopAtDocumentEnd = 0x2;
  static constexpr uint32_t kBudget = 0x4;
  // Options.
  static constexpr uint32_t kMatchCase = 0x1;
  static constexpr uint32_t kWholeWord = 0x2;
  static constexpr uint32_t kReplaceAllMode = 0x4;
  static constexpr uint32_t kSinglePass = 0x8;
  static constexpr uint32_t kMainTextOnly = 0x10;
  // Statuses of a find call.
  static constexpr unsigned kFound = 0;
  static constexpr unsigned kSelectionEnd = 1;
  static constexpr unsigned kDocumentEnd = 2;
  static constexpr unsigned kNotYet = 3;
  static constexpr unsigned kComplete = 4;
  static constexpr unsigned kStopped = 5;
  // Phases: from the insertion point to the end, within the selection, from the selection to the
  // end, from the beginning to the anchor; a search running; idle.
  static constexpr uint32_t kFromInsertionPoint = 0;
  static constexpr uint32_t kInSelection = 1;
  static constexpr uint32_t kToDocumentEnd = 2;
  static constexpr uint32_t kToAnchor = 3;
  static constexpr uint32_t kRunning = 4;
  static constexpr uint32_t kIdle = 5;
  static constexpr uint32_t kNoHighlight = 0x7FFF7FFF;

  VString findText;  // UTF-16; empty: no find cycle
  VString replaceText;
  uint32_t procedureFlags = 0;
  uint32_t options = 0;
  uint32_t budget = 0;
  bool budgetReached = false;
  uint32_t searchPosition = 0;  // document positions from here on
  uint32_t searchEnd = 0;
  uint32_t chunkEnd = 0;
  uint32_t anchor = 0;
  uint32_t replacementCount = 0;
  bool replaceAllInProgress = false;
  DVector<ltn_find_result> results;  // sorted by view, then start
  uint32_t highlightStart = kNoHighlight;
  uint32_t highlightEnd = kNoHighlight;
  uint32_t phase = kIdle;
  uint32_t nextPhase = kIdle;
  // Replace-all's search buffer: of the match found last (matched), then past its replacement
  // (carried) for the search that goes on from there.
  enum class Carry { kNone, kMatched, kCarried };
  Carry carry = Carry::kNone;
  FindTextBuffer carried;
  uint32_t carriedOffset = 0;  // matched: the match's buffer offset
  DRange carriedMatch{};       // matched: the match's document range
  uint32_t carriedFrom = 0;    // carried: the document position the buffer begins at
};

}  // namespace lettrino
