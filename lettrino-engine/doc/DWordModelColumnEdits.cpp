// Column edits of tables: the span of the selected cells that new columns are measured against, and
// the undo record such an edit belongs to.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"

namespace lettrino {

// Works on the innermost table at the start of the selection, in the story that holds the
// selection, which it also makes the current data domain. The left edge is stored before the walk
// along the row, the other three results only on success, so a caller must not use any of them
// after an error.
BrmResult DWordModel::DropColumnLines(unsigned* tableStart, unsigned* depth, int* left, int* right) {
  if (tableStart == nullptr || depth == nullptr || left == nullptr || right == nullptr) return generalErrNULLPointer;
  if (paragraphCache == nullptr) return generalErrNotInitialized;
  DomainType story = kDomainMain;
  unsigned count = 0;
  const DSelection* selections = nullptr;
  BrmResult rc = GetSelectionDomain(&story);
  if (rc == NO_ERROR) rc = GetSelection(story, &count, &selections);
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (count == 0 || selections == nullptr) return generalErrInvalidParameter;
  // Only the first and last ranges are compared, and the one starting earlier wins: with 40-50
  // first and 10-20 last, 10-20 is measured.
  DSelection chosen = selections[0].Ordered();
  const DSelection last = selections[count - 1].Ordered();
  if (last.start < chosen.start) chosen = last;
  uint32_t start = 0, end = 0;
  // Selections count from their story's start, while the paragraph cache is asked by document
  // position.
  GetDomainManager()->DomainCP2DocumentCP(chosen.start, &start);
  GetDomainManager()->DomainCP2DocumentCP(chosen.end, &end);
  LvcEntry entry;
  rc = paragraphCache->GetRangeByOffset(start, nullptr, nullptr, &entry);
  if (rc != NO_ERROR) return rc;
  if (entry.depth == 0) return generalErrInvalidParameter;
  const unsigned level = entry.depth;
  unsigned cellStart = 0, cellEnd = 0;
  int cellLeft = 0, cellRight = 0;
  rc = GetCellRange(start, level, &cellStart, &cellEnd);
  if (rc == NO_ERROR) rc = GetCellWidth(start, level, &cellLeft, &cellRight);
  if (rc != NO_ERROR) return rc;
  *left = cellLeft;
  // Along the row while the cells end before the selection does; the row's mark ends the walk.
  while (cellEnd < end) {
    uint32_t next = 0;
    // A cell's end is exclusive, so it is also the next cell's first position. With cells 10-15,
    // 15-22 and 22-30 and a selection ending at 20, the walk stops after the second cell, whose
    // right edge is returned.
    rc = paragraphCache->GetRangeIndex(cellEnd, &next);
    // A failed lookup here just ends the walk; the cells measured so far still count.
    if (rc != NO_ERROR || IsRowMarkAt(next, level) || paragraphCache->Entry(next).depth < level) break;
    unsigned nextStart = 0, nextEnd = 0;
    rc = GetCellRange(cellEnd, level, &nextStart, &nextEnd);
    if (rc == NO_ERROR) rc = GetCellWidth(cellEnd, level, &cellLeft, &cellRight);
    if (rc != NO_ERROR) return rc;
    // Without progress the loop would never end.
    if (nextEnd <= cellEnd) break;
    cellEnd = nextEnd;
  }
  uint32_t first = 0, tableEnd = 0;
  rc = paragraphCache->GetTableBounds(start, level, DPlex::kNotSet, DPlex::kNotSet, &first, &tableEnd);
  if (rc != NO_ERROR) return rc;
  *right = cellRight;
  *tableStart = first;
  *depth = level;
  return NO_ERROR;
}

BrmResult DWordModel::LinkColumnChange(DataChangeType kind, unsigned start, unsigned end) {
  DGenericChange* log = GetChangeLog();
  if (log == nullptr) return generalErrNotInitialized;
  BrmResult rc = NO_ERROR;
  // Inside an open change the edit joins it; otherwise a new one is opened and the selection
  // stored with it. Nothing here closes that change, even on failure.
  if (log->IsInChange()) {
    rc = LinkChange(kind);
  } else {
    rc = StartLinkedChange(kind, true);
    if (rc == NO_ERROR) rc = GetSelectionChangeFile(false)->Store(kNoLimit);
  }
  // Other kinds need no formatted range logged.
  if (rc != NO_ERROR || kind != kChangeTableColumns) return rc;
  int textboxId = DGenericChange::kNoTextbox;
  rc = FormatTextboxId(start, &textboxId);
  if (rc == NO_ERROR) log->FormatText(textboxId, start, end);
  return rc;
}

}  // namespace lettrino
