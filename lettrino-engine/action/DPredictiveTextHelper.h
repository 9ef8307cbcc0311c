// The word-proposing input method's view of the document: the editable text around the caret as
// one string whose offsets count from its start, reading and selecting in it, and a proposed word
// inserted selected, later kept or withdrawn.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"

namespace lettrino {

class DActionManager;
class IModel;

class DPredictiveTextHelper {
 public:
  static constexpr uint32_t kNoContext = 0x7FFF7FFF;

  // The helper works on the manager's current model (none while no document is open) and types
  // through the manager's editing commands; the manager owns it.
  explicit DPredictiveTextHelper(DActionManager& manager) : actionManager(manager) {}
  DPredictiveTextHelper(const DPredictiveTextHelper&) = delete;
  DPredictiveTextHelper& operator=(const DPredictiveTextHelper&) = delete;

  // Whether the selection's story has a range (a caret counts; also true when asking failed).
  BrmResult HasSelection(bool* has);
  // The selection's first range, start at or before end; each out only when given.
  BrmResult GetSelectionNormalized(uint32_t* start, uint32_t* end, DomainType* story);
  // The editable text around the selection's start inside its paragraph, the mark left out.
  BrmResult GetTextBounds(uint32_t* start, uint32_t* end, DomainType* story);
  // The length of the editable text from the context's start (a new context where it moved).
  BrmResult GetTextLength(uint32_t* length);
  // count characters from start (relative to the context), control characters as blanks.
  BrmResult GetText(uint32_t start, uint32_t count, VString* text);
  static BrmResult StripOutInvalidChars(VString* text);
  // The selection relative to the context, its end no further than the editable text's end.
  BrmResult GetSelection(uint32_t* start, uint32_t* end);
  // Selects [start, end) of the context; past the editable text's end 0x07370004.
  BrmResult SetSelection(uint32_t start, uint32_t end);
  BrmResult StartPredictiveText();
  // Puts the word in place of the selection (an earlier proposal still selected) and selects it.
  BrmResult SetPredictedText(VString* word);
  // Keeps the proposal with the caret after it when accepted; withdraws it when cancelled. Either
  // way the context ends.
  BrmResult CommitPredictiveText(bool accept);
  BrmResult CancelPredictiveText();

  uint32_t ContextStart() const { return contextStart; }
  bool HasPrediction() const { return hasPrediction; }

 private:
  IModel* Model() const;
  // Starts a new context when the editable text's start or story moved; its end is kept.
  BrmResult UpdateContext(uint32_t* end);
  BrmResult SelectInContext(uint32_t start, uint32_t end);
  void ResetContext();

  DActionManager& actionManager;
  uint32_t contextStart = kNoContext;
  DomainType contextStory = kDomainNone;
  bool hasPrediction = false;
  VString prediction;
};

}  // namespace lettrino
