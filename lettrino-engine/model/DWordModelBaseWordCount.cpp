// The word count of the selection or of the main text: words, characters without and with spaces,
// and paragraphs holding a word, walked paragraph by paragraph over the displayed runs, with list
// numbers counted as words of their paragraphs.
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace word_count {

// A character type the count treats as a space although the layout has no name for it.
constexpr uint32_t kSpaceLike = 7;
// List number follow kinds: a tab, a space (2: nothing).
constexpr unsigned kFollowedBySpace = 1;

// What one character adds; in-word and paragraph-has-word move with it.
void CountCharacter(uint32_t type, bool* inWord, bool* paragraphHasWord, WordCountInfo* info) {
  switch (type) {
    case IDataProvider::kCharOrdinary:
    case IDataProvider::kCharNonBreakingHyphen:
      if (!*inWord) ++info->words;
      ++info->charactersWithoutSpaces;
      ++info->charactersWithSpaces;
      *inWord = true;
      *paragraphHasWord = true;
      return;
    case IDataProvider::kCharSpace:
    case IDataProvider::kCharLineBreak:
    case IDataProvider::kCharTab:
    case kSpaceLike:
    case IDataProvider::kCharNonBreakingSpace:
      ++info->charactersWithSpaces;
      *inWord = false;
      return;
    case IDataProvider::kCharParagraphEnd:
    case IDataProvider::kCharCellEnd:
    case IDataProvider::kCharPageBreak:
    case IDataProvider::kCharColumnBreak:
      if (*paragraphHasWord) ++info->paragraphs;
      *inWord = false;
      return;
    case IDataProvider::kCharEmDash:
    case IDataProvider::kCharEnDash:
    case IDataProvider::kCharFootnoteReference:
    case IDataProvider::kCharEndnoteReference:
      ++info->charactersWithoutSpaces;
      ++info->charactersWithSpaces;
      *inWord = false;
      return;
    default:
      return;
  }
}

}  // namespace word_count

BrmResult DWordModelBase::GetWordCount(WordCountInfo* info) {
  using namespace word_count;
  if (info == nullptr) return generalErrNULLPointer;
  *info = WordCountInfo{};
  if (selectionManager == nullptr) return generalErrNotInitialized;
  DomainType story = kDomainMain;
  unsigned start = 0, end = 0;
  DSelection selection{0, 0};
  BrmResult rc = selectionManager->GetCount() == 1 ? selectionManager->GetAt(0, &selection, true) : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  if (selectionManager->GetCount() == 1 && !selection.IsInsertionPoint()) {
    story = static_cast<DomainType>(selectionManager->GetStory());
    start = selection.start;
    end = selection.end;
  } else if ((rc = GetDomainRange(kDomainMain, nullptr, &end)) != NO_ERROR) {
    return rc;
  }
  unsigned position = start;
  while (position < end) {
    unsigned paragraphStart = 0, paragraphEnd = 0;
    rc = GetVisibleParagraphBounds(story, position, &paragraphStart, &paragraphEnd);
    if (rc != NO_ERROR) return rc;
    // Every step moves on, whatever a damaged document reports.
    if (paragraphEnd > end || paragraphEnd <= position) paragraphEnd = paragraphEnd <= position ? position + 1 : end;
    bool inWord = false, paragraphHasWord = false;
    while (position < paragraphEnd) {
      unsigned runStart = 0, runEnd = 0;
      bool displayable = false;
      rc = GetDisplayableRange(story, position, &runStart, &runEnd, &displayable, nullptr);
      if (rc != NO_ERROR) return rc;
      if (runEnd > paragraphEnd || runEnd <= position) runEnd = runEnd <= position ? position + 1 : paragraphEnd;
      if (displayable && position == paragraphStart) {
        VString number;
        unsigned follow = 0;
        rc = GetAutoNumber(story, paragraphStart, &number, nullptr, &follow, nullptr, nullptr);
        if (rc != NO_ERROR) return rc;
        if (number.GetNumChars() > 0) {
          ++info->words;
          info->charactersWithoutSpaces += number.GetNumChars();
          info->charactersWithSpaces += number.GetNumChars() + (follow <= kFollowedBySpace ? 1 : 0);
        }
      }
      for (; displayable && position < runEnd; ++position) {
        DCharType type = kCharNothing;
        rc = GetCharType(story, position, &type, nullptr);
        if (rc != NO_ERROR) return rc;
        CountCharacter(type, &inWord, &paragraphHasWord, info);
      }
      position = runEnd;
    }
  }
  return NO_ERROR;
}

}  // namespace lettrino
