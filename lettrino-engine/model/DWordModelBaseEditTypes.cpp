// Whether an edit command can act on the current selection, for both document models.
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DWordState.h"

namespace lettrino {

// The answer is set to no before anything is checked, so an error, an unlisted type or an early
// return leaves it at no. A null possible is the one case where nothing is written.
BrmResult DWordModelBase::EditTypePossible(ltn_conditional_edit_type type, bool* possible) {
  if (possible == nullptr) return generalErrNULLPointer;
  *possible = false;
  DGenericChange* log = GetChangeLog();
  DSelectionManager* selections = GetSelectionManager();
  DWordState* wordState = nullptr;
  GetWordStatePointer(&wordState);
  if (log == nullptr || selections == nullptr || wordState == nullptr) return generalErrNotInitialized;
  // An open linked change counts as something to undo even at change number 0, and it rules out
  // redo.
  const bool linkedOpen = log->IsInChange();
  switch (type) {
    case LTN_EDIT_TYPE_UNDO:
      *possible = wordState->GetCurrentChangeNumber() != 0 || linkedOpen;
      return NO_ERROR;
    // Redo needs changes beyond the current number: with 3 changes and the current number at 1 it
    // is possible, at 3 it is not.
    case LTN_EDIT_TYPE_REDO:
      *possible = wordState->GetCurrentChangeNumber() < wordState->GetChangeCount() && !linkedOpen;
      return NO_ERROR;
    case LTN_EDIT_TYPE_CUT:
    case LTN_EDIT_TYPE_COPY: {
      DSelection first{0, 0};
      // Only a lone selection is fetched, to tell a caret from a range. Several selections pass
      // unexamined, and with none first stays at 0,0, which reads as a caret and gives no.
      BrmResult rc = selections->GetCount() == 1 ? selections->GetAt(0, &first, true) : NO_ERROR;
      *possible = rc == NO_ERROR && (selections->GetCount() > 1 || !first.IsInsertionPoint());
      return rc;
    }
    case LTN_EDIT_TYPE_INSERT_TABLE:
    case LTN_EDIT_TYPE_INSERT_ROWS:
    case LTN_EDIT_TYPE_PAGE_BREAK: {
      if (selections->GetCount() == 0) return NO_ERROR;
      DSelection document{0, 0}, story{0, 0};
      unsigned tableFlags = 0;
      BrmResult rc = CombinedDocumentSelection(&document, &story);
      // The flags describe the combined range in document positions, so several selections are
      // judged as one span.
      if (rc == NO_ERROR) rc = GetTableSelectionInformation(document.start, document.end, nullptr, nullptr, &tableFlags);
      if (rc != NO_ERROR) return rc;
      // A table goes outside tables, or nested at a caret inside one cell.
      if (type == LTN_EDIT_TYPE_INSERT_TABLE)
        *possible = tableFlags == 0 || (document.IsInsertionPoint() && (tableFlags & kTableInFirstCell) != 0);
      else if (type == LTN_EDIT_TYPE_INSERT_ROWS) *possible = (tableFlags & kTableHoldsEnd) != 0;
      else
        *possible = selections->GetStory() == kDomainMain && selections->GetCount() == 1 &&
                    (tableFlags & kTableEndsInside) == 0;
      return NO_ERROR;
    }
    case LTN_EDIT_TYPE_INSERT_HYPERLINK:
    case LTN_EDIT_TYPE_EDIT_HYPERLINK: {
      if (selections->GetCount() == 0) return NO_ERROR;
      unsigned position = 0, status = 0;
      BrmResult rc = GetHyperlinkStatusInSelection(&position, &status);
      // Editing compares the whole status, so any further flag beside kLinkOne refuses it, while
      // inserting is refused by just the two flags tested below.
      if (type == LTN_EDIT_TYPE_EDIT_HYPERLINK) *possible = rc == NO_ERROR && status == kLinkOne;
      else *possible = rc == NO_ERROR && (status & (kLinkCrossesStructure | kLinkAtEntryEnd)) == 0;
      return rc;
    }
    default:
      return NO_ERROR;
  }
}

}  // namespace lettrino
