// Removal of a selection over tables in the binary model: plain text and text across paragraphs go
// at once, a selection reaching past a cell's mark empties its cells one by one from the last, the
// marks staying. Also which edits are possible now, and the data check of every loaded object.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DWordState.h"

namespace lettrino {

BrmResult DWordModel::RemoveSelection(const DSelection& document, const DSelection& story, bool hasText,
                                      int textboxId, DDataChangeMessage* message, unsigned flags,
                                      uint32_t* paragraphBase) {
  unsigned mode = kDeletePlain, depth = 0, tableFlags = 0;
  BrmResult rc = GetTableSelectionInformation(document.start, document.end, &mode, &depth, &tableFlags);
  if (rc != NO_ERROR) return rc;
  if ((flags & kEditTableOverride) != 0) {
    tableFlags = kTableStartsInside | kTableEndsInside;
    mode = kDeletePlain;
    if (depth != 0) --depth;
  }
  if (mode != kDeleteCells) {
    if (mode == kDeleteParagraphs && (rc = CheckParaMerge(document, message)) != NO_ERROR) return rc;
    return RemoveText(document.start, document.end, story.start, story.end, textboxId, message, flags);
  }
  if (hasText) {
    unsigned from = 0;
    rc = RemoveCellText(document.start, document, depth, textboxId, message, flags, &from, nullptr);
    return rc == NO_ERROR ? ParagraphBaseFc(from, paragraphBase) : rc;
  }
  return RemoveCellsBackward(document, depth, textboxId, message, flags);
}

BrmResult DWordModel::IsEditTypePossible(ltn_conditional_edit_type type, bool* possible) {
  if (possible == nullptr) return generalErrNULLPointer;
  *possible = false;
  DGenericChange* log = GetChangeLog();
  DSelectionManager* selections = GetSelectionManager();
  if (log == nullptr || selections == nullptr || wordState == nullptr) return generalErrNotInitialized;
  const bool linkedOpen = log->IsInChange();
  switch (type) {
    case LTN_EDIT_TYPE_UNDO:
      *possible = wordState->GetCurrentChangeNumber() != 0 || linkedOpen;
      return NO_ERROR;
    case LTN_EDIT_TYPE_REDO:
      *possible = wordState->GetCurrentChangeNumber() < wordState->GetChangeCount() && !linkedOpen;
      return NO_ERROR;
    case LTN_EDIT_TYPE_CUT:
    case LTN_EDIT_TYPE_COPY: {
      DSelection first{0, 0};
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
      if (type == LTN_EDIT_TYPE_EDIT_HYPERLINK) *possible = rc == NO_ERROR && status == kLinkOne;
      else *possible = rc == NO_ERROR && (status & (kLinkCrossesStructure | kLinkAtEntryEnd)) == 0;
      return rc;
    }
    default:
      return NO_ERROR;
  }
}

// Besides each object's own check: the pieces cover every story and the paragraph-level cache ends
// with the last story.
BrmResult DWordModel::VerifyData() {
  if (messenger == nullptr || pieceTable == nullptr || fib == nullptr) return generalErrNotInitialized;
  messenger->SendVerifyNotification();
  const int32_t total = fib->GetTotalTextCount();
  uint32_t first = 0, last = 0;
  BrmResult rc = pieceTable->GetPieceTableRange(&first, &last);
  if (rc != NO_ERROR) return rc;
  if (total < 0 || last < static_cast<uint32_t>(total)) return wdmErrUnknown;
  const uint32_t paragraphs = paragraphCache != nullptr ? paragraphCache->GetCount() : 0;
  if (paragraphs == 0) return NO_ERROR;
  uint32_t end = 0;
  rc = paragraphCache->GetRangeByIndex(paragraphs - 1, nullptr, &end, nullptr);
  if (rc == NO_ERROR && end != static_cast<uint32_t>(total)) rc = wdmErrUnknown;
  return rc;
}

}  // namespace lettrino
