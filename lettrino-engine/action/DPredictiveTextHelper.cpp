/*
 * Presents the editable text around the caret to a word-proposing input method as one string, and
 * keeps track of one word typed as a proposal. UpdateContext measures that text with GetTextBounds
 * and remembers its start and story, and the reading and selecting methods use these to convert
 * between offsets in the string and positions in the model. GetText and SetSelection refuse to
 * work until StartPredictiveText or GetTextLength has set a context. SetPredictedText leaves its
 * word selected, so the next proposal, a commit or a cancel finds it through the selection. Commit
 * and cancel both end by dropping the context.
 */
#include "lettrino-engine/action/DPredictiveTextHelper.h"

#include <algorithm>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"

namespace lettrino {

namespace predictive_text {

// The model's predictive-text mode for the length of one change.
class ModeHold {
 public:
  // Switching the mode in the constructor and destructor covers every early return of the caller.
  // The destructor sets false rather than an earlier value, so an inner hold would end the mode
  // for an outer one.
  explicit ModeHold(IModel* model) : model(model) { model->SetPredictiveTextMode(true); }
  ~ModeHold() { model->SetPredictiveTextMode(false); }
  ModeHold(const ModeHold&) = delete;
  ModeHold& operator=(const ModeHold&) = delete;

 private:
  IModel* model;
};

}  // namespace predictive_text

IModel* DPredictiveTextHelper::Model() const { return actionManager.GetModel(); }

void DPredictiveTextHelper::ResetContext() {
  // Position 0 is a real start, so the absence of a context needs a value of its own.
  contextStart = kNoContext;
  contextStory = kDomainNone;
  hasPrediction = false;
  prediction.Clear();
}

BrmResult DPredictiveTextHelper::HasSelection(bool* has) {
  IModel* model = Model();
  if (model == nullptr || has == nullptr) return generalErrInvalidParameter;
  DomainType story = kDomainNone;
  unsigned count = 0;
  const DSelection* ranges = nullptr;
  BrmResult result = model->GetSelectionDomain(&story);
  if (result == NO_ERROR) result = model->GetSelection(story, &count, &ranges);
  *has = result != NO_ERROR || count > 0;
  return result;
}

BrmResult DPredictiveTextHelper::GetSelectionNormalized(uint32_t* start, uint32_t* end, DomainType* story) {
  IModel* model = Model();
  if (model == nullptr) return generalErrInvalidParameter;
  DomainType found = kDomainNone;
  unsigned count = 0;
  const DSelection* ranges = nullptr;
  BrmResult result = model->GetSelectionDomain(&found);
  if (result == NO_ERROR) result = model->GetSelection(found, &count, &ranges);
  if (result != NO_ERROR) return result;
  // Success without a range becomes an error here, so callers may use the positions after checking
  // only the result.
  if (count == 0 || ranges == nullptr) return generalErrInvalidParameter;
  const DSelection first = ranges[0].Ordered();
  if (start != nullptr) *start = first.start;
  if (end != nullptr) *end = first.end;
  if (story != nullptr) *story = found;
  return NO_ERROR;
}

BrmResult DPredictiveTextHelper::GetTextBounds(uint32_t* start, uint32_t* end, DomainType* story) {
  IModel* model = Model();
  if (model == nullptr) return generalErrInvalidParameter;
  uint32_t s = 0;
  DomainType found = kDomainNone;
  BrmResult result = GetSelectionNormalized(&s, nullptr, &found);
  if (result != NO_ERROR) return result;
  unsigned p0 = 0, p1 = 0;
  result = model->GetVisibleParagraphBounds(found, s, &p0, &p1);
  if (result != NO_ERROR) return result;
  // Backwards over the editable ranges before s, never before the paragraph's start.
  uint32_t first = s;
  // Each round asks about the character before first, because asking at first would return the
  // range already covered. With p0 = 10, s = 25 and editable ranges 20..30 and 5..20, the walk
  // goes to 20, then stops at 10.
  while (first > 0 && first > p0) {
    unsigned rangeStart = 0, rangeEnd = 0;
    bool editable = false;
    result = model->GetEditableRange(found, first - 1, &rangeStart, &rangeEnd, &editable);
    if (result != NO_ERROR) {
      if (start != nullptr) *start = first;
      return result;
    }
    if (!editable) break;
    if (rangeStart <= p0) {
      first = p0;
      break;
    }
    if (rangeStart >= first) break;  // a range that does not move the walk back ends it
    first = rangeStart;
  }
  if (start != nullptr) *start = first;
  // Forwards up to the paragraph's end, the mark left out.
  uint32_t last = s;
  // rangeEnd is exclusive, so the next question is asked at last itself. A range that does not
  // move the walk on ends it, which rules out an endless loop.
  while (last < p1) {
    unsigned rangeStart = 0, rangeEnd = 0;
    bool editable = false;
    result = model->GetEditableRange(found, last, &rangeStart, &rangeEnd, &editable);
    if (result != NO_ERROR || !editable || rangeEnd <= last) break;
    last = std::min<uint32_t>(rangeEnd, p1);
  }
  // Only a walk that reached p1 has passed the paragraph mark: bounds 10..20 give an end of 19. A
  // walk stopped earlier by uneditable text keeps its end.
  if (last == p1 && last > 0) --last;
  if (end != nullptr) *end = last;
  // After a failure in the forward walk, start and end hold what was reached, but story is not
  // written.
  if (result != NO_ERROR) return result;
  if (story != nullptr) *story = found;
  return NO_ERROR;
}

BrmResult DPredictiveTextHelper::UpdateContext(uint32_t* end) {
  uint32_t start = 0;
  DomainType story = kDomainNone;
  const BrmResult result = GetTextBounds(&start, end, &story);
  if (result != NO_ERROR) return result;
  // The end is not compared, so typing further on in the same text keeps the context and its
  // proposal. A remembered word must not outlive a move, or SetPredictedText would skip an equal
  // word at the new place.
  if (start != contextStart || story != contextStory) {
    contextStart = start;
    contextStory = story;
    hasPrediction = false;
    prediction.Clear();
  }
  return NO_ERROR;
}

BrmResult DPredictiveTextHelper::GetTextLength(uint32_t* length) {
  if (length == nullptr) return generalErrInvalidParameter;
  *length = 0;
  if (Model() == nullptr) return NO_ERROR;
  uint32_t end = 0;
  const BrmResult result = UpdateContext(&end);
  // With the caret at the paragraph's end and nothing editable before it, end is one less than the
  // start, and a plain subtraction would wrap.
  if (result == NO_ERROR) *length = end > contextStart ? end - contextStart : 0;
  return result;
}

BrmResult DPredictiveTextHelper::StartPredictiveText() {
  if (Model() == nullptr) return NO_ERROR;
  uint32_t end = 0;
  return UpdateContext(&end);
}

BrmResult DPredictiveTextHelper::StripOutInvalidChars(VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  // Converting first makes the indexes count UTF-16 units. Each replacement is one unit for one,
  // so a tab (9) becomes a blank (32) and the offsets still match the document.
  BrmResult result = text->Convert(VString::kEncodingUTF16LE);
  for (unsigned i = 0; result == NO_ERROR && i < text->GetNumChars(); ++i)
    if (text->GetUCharAt(i) < 32) result = text->SetUCharAt(i, 32);
  return result;
}

BrmResult DPredictiveTextHelper::GetText(uint32_t start, uint32_t count, VString* text) {
  IModel* model = Model();
  if (model == nullptr || count == 0) return NO_ERROR;
  if (text == nullptr) return generalErrNULLPointer;
  // The subtraction form tests whether contextStart + start would overflow without computing the
  // sum.
  if (contextStart == kNoContext || start > UINT32_MAX - contextStart) return generalErrInvalidParameter;
  const BrmResult result = model->GetText(contextStory, contextStart + start, count, text);
  return result != NO_ERROR ? result : StripOutInvalidChars(text);
}

BrmResult DPredictiveTextHelper::GetSelection(uint32_t* start, uint32_t* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  *start = *end = 0;
  if (Model() == nullptr) return NO_ERROR;
  uint32_t first = 0, last = 0, textEnd = 0;
  BrmResult result = GetSelectionNormalized(&first, &last, nullptr);
  if (result == NO_ERROR) result = GetTextBounds(nullptr, &textEnd, nullptr);
  if (result != NO_ERROR) return result;
  // The bounds belong to the paragraph of the selection's start, while the selection may reach
  // beyond it. With a context at 10, a selection 14..40 and a text end of 19, the answer is 4..9.
  last = std::min(last, textEnd);
  const uint32_t base = contextStart == kNoContext ? 0 : contextStart;
  *start = first > base ? first - base : 0;
  *end = last > base ? last - base : 0;
  return NO_ERROR;
}

// Takes model positions, not offsets in the context, which supplies only the story. The model is
// used unchecked, so callers test it first.
BrmResult DPredictiveTextHelper::SelectInContext(uint32_t start, uint32_t end) {
  const DSelection range{start, end};
  return Model()->GetSelectionChanger()->SetSelection(contextStory, 1, &range, kSelectionSourceModel, kNoLimit,
                                                      kNoLimit);
}

BrmResult DPredictiveTextHelper::SetSelection(uint32_t start, uint32_t end) {
  IModel* model = Model();
  if (model == nullptr) return NO_ERROR;
  if (contextStart == kNoContext) return generalErrInvalidParameter;
  predictive_text::ModeHold mode(model);
  uint32_t textEnd = 0;
  const BrmResult result = GetTextBounds(nullptr, &textEnd, nullptr);
  if (result != NO_ERROR) return result;
  // The sums are 64 bits wide because in 32 bits a start of 0xFFFFFFFF with a context at 10 would
  // wrap to 9 and pass the check.
  const uint64_t first = uint64_t{contextStart} + start, last = uint64_t{contextStart} + end;
  if (first > textEnd || last > textEnd) return generalErrInvalidParameter;
  return SelectInContext(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
}

BrmResult DPredictiveTextHelper::SetPredictedText(VString* word) {
  IModel* model = Model();
  if (model == nullptr) return NO_ERROR;
  if (word == nullptr) return generalErrNULLPointer;
  predictive_text::ModeHold mode(model);
  BrmResult result = word->Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  // Proposing the same word again leaves the document untouched.
  if (hasPrediction && prediction.IsEqual(*word, true)) return NO_ERROR;
  result = actionManager.EnterText(word);
  uint32_t end = 0;
  if (result == NO_ERROR) result = GetSelectionNormalized(nullptr, &end, nullptr);
  if (result != NO_ERROR) return result;
  const uint32_t length = word->GetNumChars();
  if (end < length) return generalErrInvalidParameter;
  // The caret stands after the typed word, so counting back its length finds it: 5 units ending at
  // 17 select 12..17.
  result = SelectInContext(end - length, end);
  if (result == NO_ERROR) result = prediction.Copy(*word);
  hasPrediction = result == NO_ERROR;
  return result;
}

BrmResult DPredictiveTextHelper::CommitPredictiveText(bool accept) {
  IModel* model = Model();
  BrmResult result = NO_ERROR;
  if (model != nullptr && hasPrediction && accept) {
    predictive_text::ModeHold mode(model);
    uint32_t start = 0, end = 0;
    result = GetSelectionNormalized(&start, &end, nullptr);
    // Collapsing the selection to its end keeps the word and puts the caret after it, so further
    // typing does not replace it.
    if (result == NO_ERROR && start != end) result = SelectInContext(end, end);
  }
  ResetContext();
  return result;
}

BrmResult DPredictiveTextHelper::CancelPredictiveText() {
  IModel* model = Model();
  BrmResult result = NO_ERROR;
  if (model != nullptr && hasPrediction) {
    predictive_text::ModeHold mode(model);
    uint32_t start = 0, end = 0;
    result = GetSelectionNormalized(&start, &end, nullptr);
    // With a bare caret a backspace would delete the character before it, so it is sent only while
    // something is selected.
    if (result == NO_ERROR && start != end) result = actionManager.EnterBackspace();
  }
  ResetContext();
  return result;
}

}  // namespace lettrino
