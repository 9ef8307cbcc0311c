// Vertical merges around a deletion over table rows, shared by both word formats: the rows beside the
// deleted range lose the merge halves the deletion took away, each row written back as a format edit
// of the same change.
#include <cstdlib>
#include <memory>
#include <new>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

namespace vertical_merges {

constexpr uint32_t kTableUnbounded = 0x7FFE7FFE;
constexpr uint16_t kMergeFlags = kTcVertMerge | kTcVertRestart;
// A cell below lines up with one above when their left boundaries lie this close (twips).
constexpr int kAlignment = 3;

// The row record's cell count, at most the cells a row holds.
int CellCount(const wdSmallTAP& row) {
  if (row.itcMac < 0) return 0;
  return row.itcMac > int(kMaxTableCells) ? int(kMaxTableCells) : row.itcMac;
}

bool Continues(uint16_t rgf) { return (rgf & kMergeFlags) == kTcVertMerge; }

void SetFlags(wdTC* cell, uint16_t rgf) { cell->words[0] = rgf; }

// Whether the row below has a cell lined up with left that continues a merge.
bool ContinuedBelow(const wdSmallTAP& below, int left) {
  for (int j = 0; j < CellCount(below); ++j) {
    if (std::abs(below.rgdxaCenter[j] - left) > kAlignment) continue;
    return Continues(below.rgtc[j].rgf());
  }
  return false;
}

}  // namespace vertical_merges

BrmResult DWordModelBase::CheckVerticallyMergedCells(const DSelection& range, unsigned flags, unsigned depth) {
  if ((flags & kTableHoldsEnd) != 0 && (flags & kTableInFirstCell) == 0) return NO_ERROR;
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  if (rc != NO_ERROR) return rc;
  const DSelection ordered = range.Ordered();
  LvcEntry entry;
  if (ordered.start != 0 && (flags & kTableStartsInside) != 0) {
    rc = cache->GetRangeByOffset(ordered.start - 1, nullptr, nullptr, &entry);
    if (rc == NO_ERROR && entry.depth > depth) rc = CheckVerticallyMergedCellsPrevious(ordered.start - 1, depth + 1);
    if (rc != NO_ERROR) return rc;
  }
  if (ordered.end != 0 && (flags & kTableEndsInside) != 0) {
    rc = cache->GetRangeByOffset(ordered.end, nullptr, nullptr, &entry);
    if (rc == NO_ERROR && entry.depth > depth) rc = CheckVerticallyMergedCellsNext(ordered.end, depth + 1);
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
  for (int i = 0; i < CellCount(*row); ++i) {
    const uint16_t rgf = row->rgtc[i].rgf();
    if ((rgf & kTcVertRestart) == 0) continue;
    SetFlags(&row->rgtc[i], static_cast<uint16_t>(rgf & ~kMergeFlags));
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
  if (rc == NO_ERROR) rc = cache->GetTableBounds(cp, depth, kTableUnbounded, kTableUnbounded, nullptr, &tableEnd);
  if (rc != NO_ERROR) return rc;
  // The row below, when one of the same table follows.
  const bool followed = rowEnd > cp && rowEnd < tableEnd;
  if (followed && (rc = GetRowFormat(rowEnd, depth, nullptr, nullptr, below.get())) != NO_ERROR) return rc;
  bool changed = false;
  for (int i = 0; i < CellCount(*row); ++i) {
    const uint16_t rgf = row->rgtc[i].rgf();
    if (!Continues(rgf)) continue;
    const bool starts = followed && ContinuedBelow(*below, row->rgdxaCenter[i]);
    SetFlags(&row->rgtc[i], static_cast<uint16_t>(starts ? rgf | kTcVertRestart : rgf & ~kMergeFlags));
    changed = true;
  }
  return changed ? UpdateRowFormat(row.get(), cp, depth) : NO_ERROR;
}

}  // namespace lettrino
