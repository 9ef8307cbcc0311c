// Removal of a selection over tables in the binary model: plain text and text across paragraphs go
// at once (whole rows after the vertical merges they cut are mended beside them), a selection reaching
// past a cell's mark empties its cells one by one from the last, the marks staying; one leaving a table
// takes the rows it reaches whole. Also which edits are possible now, and the data check of every loaded object.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DWordState.h"

namespace lettrino {

// A removal that runs out of a table, or into one from before it, takes the rows it reaches whole:
// starting inside a row of a table it runs past, or ending inside a row of a table it starts before,
// it would leave that row without some of its cell marks or its row mark, a table no reader can
// follow. Such a removal is refused before anything changes.
BrmResult DWordModel::CheckRowsWholeAtTableEdges(const DSelection& document) {
  if (paragraphCache == nullptr) return generalErrNotInitialized;
  if (document.IsInsertionPoint()) return NO_ERROR;
  for (const bool atStart : {true, false}) {
    const uint32_t cp = atStart ? document.start : document.end - 1;
    LvcEntry entry;
    BrmResult rc = paragraphCache->GetRangeByOffset(cp, nullptr, nullptr, &entry);
    if (rc != NO_ERROR) return rc;
    if (entry.depth == 0) continue;
    uint32_t tableStart = 0, tableEnd = 0, rowStart = 0, rowEnd = 0;
    rc = paragraphCache->GetTableBounds(cp, 1, kPositionNotSet, kPositionNotSet, &tableStart, &tableEnd);
    if (rc == NO_ERROR) rc = paragraphCache->GetRowBounds(cp, 1, &rowStart, &rowEnd);
    if (rc != NO_ERROR) return rc;
    const bool leaves = atStart ? document.end > tableEnd : document.start < tableStart;
    const bool whole = atStart ? document.start == rowStart : document.end == rowEnd;
    if (leaves && !whole) return wdmErrBadTableDefinition;
  }
  return NO_ERROR;
}

BrmResult DWordModel::RemoveSelection(const DSelection& document, const DSelection& story, bool hasText,
                                      int textboxId, DDataChangeMessage* message, unsigned flags,
                                      uint32_t* paragraphBase) {
  unsigned mode = kDeletePlain, depth = 0, tableFlags = 0;
  BrmResult rc = (flags & (kEditTableOverride | kEditInternal)) == 0 ? CheckRowsWholeAtTableEdges(document) : NO_ERROR;
  if (rc == NO_ERROR) rc = GetTableSelectionInformation(document.start, document.end, &mode, &depth, &tableFlags);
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

// Besides each object's own check: the pieces cover every story, the paragraph-level cache ends
// with the last story, and the paragraphs' references into the data stream find their records.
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
  return rc == NO_ERROR ? VerifyDataStreamReferences() : rc;
}

}  // namespace lettrino
