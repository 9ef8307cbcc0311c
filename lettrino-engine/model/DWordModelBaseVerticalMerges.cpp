// Vertical merges kept sound around a deletion over tables: the rows either side of the removed range
// stay in the table, so a merge may no longer start above the range or continue below it.
#include <memory>
#include <new>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

namespace vertical_merges {

// Merge without restart marks a cell that continues the one above it; both flags together mark the
// cell where a merge begins, and neither flag an unmerged cell.
constexpr uint16_t kVerticalMergeFlags = kTcVertMerge | kTcVertRestart;
constexpr uint32_t kMergeNoLimit = 0x7FFE7FFE;
// Cells of two rows stand one above the other when their left boundaries are this close.
constexpr int kMergeSameColumn = 3;

void SetVerticalMergeFlags(wdSmallTAP* row, int cell, uint16_t flags) {
  // Only the two merge bits are replaced; the other bits of the word survive.
  row->rgtc[cell].words[0] = uint16_t((row->rgtc[cell].words[0] & ~kVerticalMergeFlags) | flags);
}

}  // namespace vertical_merges

// Looks at the positions just before and just after the range and hands the row at each, one level
// deeper than depth, to the matching check. An error in the first check leaves the second undone.
BrmResult DWordModelBase::CheckVerticallyMergedCells(const DSelection& document, unsigned flags, unsigned depth) {
  if ((flags & kTableHoldsEnd) != 0 && (flags & kTableInFirstCell) == 0) return NO_ERROR;
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  if (rc != NO_ERROR) return rc;
  LvcEntry entry;
  // start is unsigned, so the test for zero keeps start - 1 from wrapping.
  if (document.start > 0 && (flags & kTableStartsInside) != 0) {
    rc = cache->GetRangeByOffset(document.start - 1, nullptr, nullptr, &entry);
    // An entry no deeper than depth does not lie in a table of the next level, so there is no row
    // to correct.
    if (rc == NO_ERROR && entry.depth > depth) rc = CheckVerticallyMergedCellsPrevious(document.start - 1, depth + 1);
    if (rc != NO_ERROR) return rc;
  }
  if (document.end > 0 && (flags & kTableEndsInside) != 0) {
    rc = cache->GetRangeByOffset(document.end, nullptr, nullptr, &entry);
    if (rc == NO_ERROR && entry.depth > depth) rc = CheckVerticallyMergedCellsNext(document.end, depth + 1);
  }
  return rc;
}

BrmResult DWordModelBase::CheckVerticallyMergedCellsPrevious(unsigned cp, unsigned depth) {
  using namespace vertical_merges;
  std::unique_ptr<wdSmallTAP> row(new (std::nothrow) wdSmallTAP());
  if (row == nullptr) return wdmErrMemoryError;
  BrmResult rc = GetRowFormat(cp, depth, nullptr, nullptr, row.get());
  if (rc != NO_ERROR) return rc;
  bool changed = false;
  for (int i = 0; i < row->itcMac && i < int(kMaxTableCells); ++i) {
    // A merge that begins in this row has no part above it, and its continuation starts in the
    // removed range, so the cell becomes plain. A cell continuing from above keeps its flag and is
    // simply the last of its merge.
    if ((row->rgtc[i].rgf() & kTcVertRestart) == 0) continue;
    SetVerticalMergeFlags(row.get(), i, 0);
    changed = true;
  }
  return changed ? UpdateRowFormat(row.get(), cp, depth) : NO_ERROR;
}

BrmResult DWordModelBase::CheckVerticallyMergedCellsNext(unsigned cp, unsigned depth) {
  using namespace vertical_merges;
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  std::unique_ptr<wdSmallTAP> row(new (std::nothrow) wdSmallTAP());
  std::unique_ptr<wdSmallTAP> below(new (std::nothrow) wdSmallTAP());
  if (rc == NO_ERROR && (row == nullptr || below == nullptr)) rc = wdmErrMemoryError;
  unsigned rowEnd = 0;
  uint32_t tableEnd = 0;
  if (rc == NO_ERROR) rc = GetRowFormat(cp, depth, nullptr, &rowEnd, row.get());
  if (rc == NO_ERROR) rc = cache->GetTableBounds(cp, depth, kMergeNoLimit, kMergeNoLimit, nullptr, &tableEnd);
  if (rc != NO_ERROR) return rc;
  // The row below in the same table; none when this row is the table's last.
  bool hasBelow = rowEnd < tableEnd;
  if (hasBelow) rc = GetRowFormat(rowEnd, depth, nullptr, nullptr, below.get());
  if (rc != NO_ERROR) return rc;
  bool changed = false;
  for (int i = 0; i < row->itcMac && i < int(kMaxTableCells); ++i) {
    if ((row->rgtc[i].rgf() & kVerticalMergeFlags) != kTcVertMerge) continue;
    bool continued = false;
    for (int j = 0; hasBelow && j < below->itcMac && j < int(kMaxTableCells); ++j) {
      // Rows may be divided differently, so cells are paired by position and not by index:
      // boundaries at 100 and 103 match, 100 and 104 do not.
      const int distance = below->rgdxaCenter[j] - row->rgdxaCenter[i];
      if (distance < -kMergeSameColumn || distance > kMergeSameColumn) continue;
      continued = (below->rgtc[j].rgf() & kVerticalMergeFlags) == kTcVertMerge;
      break;
    }
    // With rows 1 to 4 merged and rows 1 and 2 removed, row 3 becomes the start because row 4
    // continues it; had the merge ended at row 3, its cell would become unmerged.
    SetVerticalMergeFlags(row.get(), i, continued ? kVerticalMergeFlags : 0);
    changed = true;
  }
  return changed ? UpdateRowFormat(row.get(), cp, depth) : NO_ERROR;
}

}  // namespace lettrino
