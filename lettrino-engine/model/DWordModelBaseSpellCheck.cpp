// The spell check of the word model: the model does not judge spelling, it hands the caller one word
// after another (editable text only, headers never), from the selection to its end, on to the end of
// the document and round from the beginning to where the check began; it selects a word on request
// and replaces it by a correction as one undo step. The callback form runs the same walk inside the
// model.
#include <algorithm>
#include <string>
#include <vector>

#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/ISpellCheckCallback.h"
#include "lettrino-engine/model/WordCharacters.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace spell_check {

// Characters read at a time: a word seldom needs more, and a longer one goes on into the next read.
constexpr uint32_t kReadLimit = 64;
constexpr char16_t kFullStop = 0x002E;
// Reasons of GetDisplayableRange: inside a field's code, its result.
constexpr unsigned kReasonFieldCode = 0x1;
constexpr unsigned kReasonFieldResult = 0x2;

bool IsWordCharacterAt(char16_t c) { return IsValidWordCharacter(c, nullptr); }

}  // namespace spell_check

// ---- finding a word -----------------------------------------------------------------------------

// The editable run at cp narrowed to text shown as it stands: hidden, deleted and field-vanished text
// is passed over, and a field, code and result, as a whole (the outermost field around cp, from its
// begin mark to its end mark).
BrmResult DWordModelBase::GetSpellCheckRun(DomainType story, uint32_t cp, unsigned* start, unsigned* end,
                                           bool* plain) {
  BrmResult rc = GetEditableRange(story, cp, start, end, plain);
  if (rc != NO_ERROR || !*plain) return rc;
  unsigned shownStart = cp, shownEnd = cp, reasons = 0;
  bool shown = false;
  rc = GetDisplayableRange(story, cp, &shownStart, &shownEnd, &shown, &reasons);
  if (rc != NO_ERROR) return rc;
  *start = std::max<unsigned>(*start, shownStart);
  *end = std::min<unsigned>(*end, shownEnd);
  *plain = reasons == 0;
  if ((reasons & (spell_check::kReasonFieldCode | spell_check::kReasonFieldResult)) == 0) return NO_ERROR;
  return OutermostFieldRange(story, cp, start, end);
}

BrmResult DWordModelBase::IsAnyOfRangeDisplayable(DomainType story, uint32_t start, uint32_t end, bool* shown) {
  *shown = false;
  for (uint32_t cp = start; cp < end && !*shown;) {
    unsigned rangeStart = cp, rangeEnd = cp, reasons = 0;
    const BrmResult rc = GetDisplayableRange(story, cp, &rangeStart, &rangeEnd, shown, &reasons);
    if (rc != NO_ERROR) return rc;
    cp = std::max<uint32_t>(cp + 1, rangeEnd);
  }
  return NO_ERROR;
}

BrmResult DWordModelBase::GetNextSpellCheckWord(VString* word, uint32_t position, uint32_t* start, uint32_t* last,
                                                bool* found) {
  if (word == nullptr || start == nullptr || last == nullptr || found == nullptr) return generalErrInvalidParameter;
  if (domainManager == nullptr) return generalErrNotInitialized;
  *found = false;
  const DomainType story = domainManager->GetDomain(position);
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  const uint32_t storyStart = domainManager->StoryStart(story);
  const uint32_t storySize = domainManager->GetDomainSize();
  *last = storyStart + storySize;
  if (!DDomainManager::IsDisplayableDomain(story) || position >= storyStart + storySize) return NO_ERROR;

  std::u16string text;
  std::vector<uint32_t> places;  // the story position of each character of text
  bool ended = false;
  uint32_t cp = position - storyStart;
  while (cp < storySize && !ended) {
    unsigned runStart = cp, runEnd = cp;
    bool editable = false;
    rc = GetSpellCheckRun(story, cp, &runStart, &runEnd, &editable);
    if (rc != NO_ERROR) return rc;
    runStart = std::max<uint32_t>(runStart, cp);
    // Every run moves the walk on, even an empty one from a damaged document.
    runEnd = std::max<uint32_t>(runEnd, runStart + 1);
    if (!editable) {
      // Hidden text does not part a word; anything of the run that is shown (a field's result)
      // does.
      bool shown = false;
      rc = IsAnyOfRangeDisplayable(story, runStart, std::min<uint32_t>(runEnd, storySize), &shown);
      if (rc != NO_ERROR) return rc;
      if (shown && !text.empty()) break;
      cp = runEnd;
      continue;
    }
    runEnd = std::min({runEnd, storySize, runStart + spell_check::kReadLimit});
    VString piece;
    rc = GetText(story, runStart, runEnd - runStart, &piece);
    if (rc == NO_ERROR && piece.GetNumChars() > 0) rc = piece.Convert(VString::kEncodingUTF16LE);
    if (rc != NO_ERROR) return rc;
    const unsigned got = std::min(piece.GetNumChars(), runEnd - runStart);
    if (got == 0) break;
    for (unsigned i = 0; i < got && !ended; ++i) {
      const auto c = static_cast<char16_t>(piece.GetUCharAt(i));
      bool joiner = false;
      const bool wordCharacter = IsValidWordCharacter(c, &joiner);
      // A joiner never begins a word; any other character ends one.
      if (text.empty() && (!wordCharacter || joiner)) continue;
      if (!wordCharacter) {
        ended = true;
        continue;
      }
      text.push_back(c);
      places.push_back(runStart + i);
    }
    cp = runStart + got;
  }
  // One full stop at the end is not part of the word.
  if (!text.empty() && text.back() == spell_check::kFullStop) {
    text.pop_back();
    places.pop_back();
  }
  if (text.empty()) return NO_ERROR;
  rc = word->SetString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<unsigned>(text.size()),
                       VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) return rc;
  *found = true;
  *start = storyStart + places.front();
  *last = storyStart + places.back();
  return NO_ERROR;
}

// ---- setting up ---------------------------------------------------------------------------------

// The check covers the first selection widened to whole words (a caret: from the start of its
// word to the end of the document) and begins with it selected.
BrmResult DWordModelBase::SetInitialSpellCheckParameters() {
  DomainType story = kDomainMain;
  DSelection selection{};
  BrmResult rc = FirstSelection(&story, &selection);
  spell.wordStart = spell.wordEnd = 0;
  spell.currentWord.Clear();
  if (rc != NO_ERROR) return rc;
  const uint32_t storyStart = domainManager->StoryStart(story);
  const uint32_t storySize = domainManager->GetDomainSize();
  const bool caret = selection.IsInsertionPoint();
  uint32_t start = selection.start;
  for (;;) {
    unsigned short c = 0;
    if (start == 0 || start >= storySize || (rc = PeekText(storyStart + start, &c, true)) != NO_ERROR) break;
    if (!spell_check::IsWordCharacterAt(c)) break;
    --start;
  }
  uint32_t end = caret ? start : selection.end;
  while (!caret && rc == NO_ERROR && end < storySize) {
    unsigned short c = 0;
    if ((rc = PeekText(storyStart + end, &c, true)) != NO_ERROR || !spell_check::IsWordCharacterAt(c)) break;
    ++end;
  }
  uint32_t total = 0;
  if (rc == NO_ERROR) rc = GetFibTotalTextCount(&total);
  if (rc != NO_ERROR) return rc;
  spell.startPoint = spell.position = storyStart + start;
  const DSelection adjusted{start, end};
  rc = SetSelection(story, 1, &adjusted, kSelectionSourceModel, kNoLimit, kNoLimit);
  if (rc != NO_ERROR) return rc;
  if (caret) {
    spell.rangeEnd = total;
    spell.phase = SpellCheckState::kToDocumentEnd;
  } else {
    spell.rangeEnd = storyStart + end;
    spell.phase = spell.rangeEnd >= total ? SpellCheckState::kToDocumentEnd : SpellCheckState::kInSelection;
  }
  return NO_ERROR;
}

BrmResult DWordModelBase::BeginSpellCheck() {
  if (selectionManager == nullptr || domainManager == nullptr) return generalErrNotInitialized;
  spell.Reset();
  spell.correcting = false;
  if (selectionManager->GetCount() > 0 && selectionManager->GetStory() < kDomainNone) {
    const BrmResult rc = selectionManager->GetAt(0, &spell.savedSelection, true);
    if (rc != NO_ERROR) return rc;
    spell.savedStory = static_cast<DomainType>(selectionManager->GetStory());
  }
  const BrmResult rc = SetInitialSpellCheckParameters();
  if (rc != NO_ERROR) {
    spell.Reset();
    return rc;
  }
  spell.savedPhase = spell.phase;
  return NO_ERROR;
}

// After an edit during the check: from the selection again, one character back so that a word
// just typed is checked whole.
BrmResult DWordModelBase::ResetSpellCheck() {
  spell.resetPending = false;
  BrmResult rc = NO_ERROR;
  if (selectionManager->GetCount() > 0 && selectionManager->GetStory() < kDomainNone) {
    DSelection selection{};
    rc = selectionManager->GetAt(0, &selection, true);
    if (rc == NO_ERROR) rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
    if (rc == NO_ERROR && selection.start > 0) {
      const DSelection back{selection.start - 1, selection.end - 1};
      rc = SetSelectionInternal(1, &back, false);
    }
  }
  if (rc == NO_ERROR) rc = SetInitialSpellCheckParameters();
  spell.ForgetSelection();
  if (rc == NO_ERROR) spell.savedPhase = spell.phase;
  return rc;
}

void DWordModelBase::ConditionallyResetSpellCheck() {
  if (!spell.correcting && spell.savedPhase != SpellCheckState::kFinished) spell.resetPending = true;
}

// ---- the walk -----------------------------------------------------------------------------------

BrmResult DWordModelBase::NextSpellCheckWordInPhase(bool* found, uint32_t* result) {
  *found = false;
  *result = SpellCheckResult::kWordFound;
  BrmResult rc = NO_ERROR;
  VString word;
  while (rc == NO_ERROR && !*found && spell.position < spell.rangeEnd) {
    uint32_t start = 0, last = 0;
    rc = GetNextSpellCheckWord(&word, spell.position, &start, &last, found);
    if (rc != NO_ERROR) break;
    if (!*found) {
      // The walk moves on at least one position, whatever a damaged story answers.
      spell.position = std::max(spell.position + 1, last);
      continue;
    }
    // A word that reaches past the phase's end belongs to a later phase.
    if (last >= spell.rangeEnd) {
      *found = false;
      break;
    }
    spell.wordStart = start;
    spell.wordEnd = last + 1;
    spell.position = spell.wordEnd;
    rc = spell.currentWord.Copy(word);
  }
  if (spell.HasSavedSelection() && spell.phase != SpellCheckState::kInSelection) spell.ForgetSelection();
  if (rc != NO_ERROR) {
    spell.currentWord.Clear();
    return rc;
  }
  if (*found) {
    spell.savedPhase = spell.phase;
    return SetDataDomain(domainManager->GetDomain(spell.wordStart));
  }
  spell.currentWord.Clear();
  uint32_t total = 0;
  rc = GetFibTotalTextCount(&total);
  if (rc != NO_ERROR) return rc;
  if (spell.phase == SpellCheckState::kInSelection) {
    *result = SpellCheckResult::kSelectionEnd;
    spell.savedPhase = SpellCheckState::kToDocumentEnd;
    spell.rangeEnd = total;
  } else if (spell.phase == SpellCheckState::kToDocumentEnd && spell.startPoint > 0) {
    *result = SpellCheckResult::kDocumentEnd;
    spell.savedPhase = SpellCheckState::kToStartPoint;
    spell.rangeEnd = spell.startPoint;
    spell.position = 0;
  } else {
    *result = SpellCheckResult::kComplete;
    spell.phase = spell.savedPhase = SpellCheckState::kFinished;
    spell.startPoint = spell.position = spell.rangeEnd = 0;
  }
  return NO_ERROR;
}

BrmResult DWordModelBase::SpellCheckGetNextWord(ltn_spell_check_result* result, VString** word,
                                                ltn_find_result* place) {
  if (result == nullptr || word == nullptr || place == nullptr) return generalErrInvalidParameter;
  if (domainManager == nullptr || selectionManager == nullptr) return generalErrNotInitialized;
  *word = nullptr;
  *result = static_cast<ltn_spell_check_result>(SpellCheckResult::kWordFound);
  if (spell.resetPending) {
    const BrmResult rc = ResetSpellCheck();
    if (rc != NO_ERROR) return rc;
  }
  if (spell.savedPhase == SpellCheckState::kFinished) return wdmErrSpellCheckNotStarted;
  spell.phase = spell.savedPhase;
  bool found = false;
  uint32_t step = SpellCheckResult::kWordFound;
  const BrmResult rc = NextSpellCheckWordInPhase(&found, &step);
  if (rc != NO_ERROR) return rc;
  *result = static_cast<ltn_spell_check_result>(step);
  if (!found) return NO_ERROR;
  const DomainType story = domainManager->GetCurrentDomain();
  const uint32_t storyStart = domainManager->StoryStart(story);
  *word = &spell.currentWord;
  *place = ltn_find_result{static_cast<ltn_view_mode>(MapDomainToViewMode(story)), spell.wordStart - storyStart,
                           spell.wordEnd - storyStart};
  return NO_ERROR;
}

// ---- the current word ---------------------------------------------------------------------------

BrmResult DWordModelBase::SelectSpellCheckWord() {
  const DomainType story = domainManager->GetDomain(spell.wordStart);
  const uint32_t storyStart = domainManager->StoryStart(story);
  const DSelection word{spell.wordStart - storyStart, spell.wordEnd - storyStart};
  return SetSelection(story, 1, &word, kSelectionSourceModel, kNoLimit, kNoLimit);
}

BrmResult DWordModelBase::SpellCheckSelectWord() {
  if (domainManager == nullptr || selectionManager == nullptr) return generalErrNotInitialized;
  if (spell.currentWord.GetNumChars() == 0) return wdmErrSpellCheckNoWord;
  return SelectSpellCheckWord();
}

BrmResult DWordModelBase::ReplaceSpellCheckWord(VString* text) {
  const DomainType story = domainManager->GetDomain(spell.wordStart);
  const uint32_t storyStart = domainManager->StoryStart(story);
  BrmResult rc = ConditionallyEndLinkedChange();
  if (rc == NO_ERROR) rc = SelectSpellCheckWord();
  if (rc == NO_ERROR) {
    spell.correcting = true;
    rc = SetText(text, 0);
    spell.correcting = false;
  }
  const BrmResult ended = ConditionallyEndLinkedChange();
  if (rc == NO_ERROR) rc = ended;
  spell.currentWord.Clear();
  if (rc != NO_ERROR) return rc;
  const int64_t delta = int64_t{text->GetNumChars()} - (int64_t{spell.wordEnd} - spell.wordStart);
  const auto moved = [delta](uint32_t position) {
    return static_cast<uint32_t>(std::max<int64_t>(0, position + delta));
  };
  // The user's selection, the phase's end and the start point keep to their text.
  if (spell.savedStory == story) {
    if (spell.savedSelection.end + storyStart >= spell.wordEnd)
      spell.savedSelection.end = moved(spell.savedSelection.end);
    if (spell.savedSelection.start + storyStart >= spell.wordEnd)
      spell.savedSelection.start = moved(spell.savedSelection.start);
  }
  if (spell.rangeEnd >= spell.wordEnd) spell.rangeEnd = moved(spell.rangeEnd);
  if (spell.wordStart < spell.startPoint) spell.startPoint = moved(spell.startPoint);
  spell.position = spell.wordStart;
  return NO_ERROR;
}

BrmResult DWordModelBase::CorrectWord(VString* word) {
  if (word == nullptr) return generalErrInvalidParameter;
  if (domainManager == nullptr || selectionManager == nullptr) return generalErrNotInitialized;
  if (spell.currentWord.GetNumChars() == 0) return wdmErrSpellCheckNoWord;
  return ReplaceSpellCheckWord(word);
}

BrmResult DWordModelBase::EndSpellCheck() {
  const DSelection saved = spell.savedSelection;
  const DomainType story = spell.savedStory;
  spell.Reset();
  if (story == kDomainNone || saved.IsInsertionPoint() || domainManager == nullptr) return NO_ERROR;
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DSelection selection = saved;
  domainManager->RestrictOffset(&selection.start, true);
  domainManager->RestrictOffset(&selection.end, true);
  return SetSelection(story, 1, &selection, kSelectionSourceModel, kNoLimit, kNoLimit);
}

// ---- the callback form --------------------------------------------------------------------------

BrmResult DWordModelBase::InternalSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result) {
  if (spell.resetPending) {
    const BrmResult rc = ResetSpellCheck();
    if (rc != NO_ERROR) return rc;
  }
  if (spell.savedPhase == SpellCheckState::kFinished) return wdmErrSpellCheckNotStarted;
  spell.phase = spell.savedPhase;
  for (;;) {
    bool found = false;
    BrmResult rc = NextSpellCheckWordInPhase(&found, &result->value);
    if (rc != NO_ERROR || !found) return rc;
    VString text;
    uint32_t action = ISpellCheckCallback::kGoOn;
    rc = text.Copy(spell.currentWord);
    if (rc == NO_ERROR) rc = callback->CheckWord(&text, &action);
    if (rc != NO_ERROR) return rc;
    if (action == ISpellCheckCallback::kStop) {
      rc = SelectSpellCheckWord();
      return rc != NO_ERROR ? rc : BroadcastShowSelection();
    }
    if (action == ISpellCheckCallback::kReplace) {
      const uint32_t start = spell.wordStart;
      if ((rc = ReplaceSpellCheckWord(&text)) != NO_ERROR) return rc;
      // On after the caret: the replacement is not looked at again.
      spell.position = start + text.GetNumChars();
    }
  }
}

BrmResult DWordModelBase::BeginSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result) {
  if (callback == nullptr || result == nullptr) return generalErrInvalidParameter;
  const BrmResult rc = BeginSpellCheck();
  return rc != NO_ERROR ? rc : InternalSpellCheck(callback, result);
}

BrmResult DWordModelBase::ContinueSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result) {
  if (callback == nullptr || result == nullptr) return generalErrInvalidParameter;
  if (domainManager == nullptr || selectionManager == nullptr) return generalErrNotInitialized;
  return InternalSpellCheck(callback, result);
}

}  // namespace lettrino
