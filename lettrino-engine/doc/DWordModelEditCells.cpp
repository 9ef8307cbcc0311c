// Removal of a selection over tables in the binary model: plain text and text across paragraphs go
// at once, a selection reaching past a cell's mark empties its cells one by one from the last, the
// marks staying; vertical merges of the rows either side are mended first. Also which edits are possible now, and the data check of every loaded object.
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
  if (tableFlags != 0 && (rc = CheckVerticallyMergedCells(document, tableFlags, depth)) != NO_ERROR) return rc;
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
  return EditTypePossible(type, possible);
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
