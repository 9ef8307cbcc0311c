// Deletions over tables, shared by both word formats: how a range over tables is to be deleted, the
// text of one cell removed, a cell's boundaries, and whole rows and tables deleted as one step.
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

namespace table_edits {

// Passed as both limits of GetTableBounds where the bounds of the entire table are wanted.
constexpr uint32_t kNoLimit = 0x7FFE7FFE;
// A row holds at most this many cells.
constexpr int kMaxCells = 63;

}  // namespace table_edits

// Finds the deepest table level around start whose table also holds end, and from that how the
// range is to be deleted. If start lies at depth 2 in a table ending at 50 and end is 60 in an
// outer table ending at 200, depth comes back as 1; it is 0 when no table holds both. Any result
// pointer may be null, and none is written on an error.
BrmResult DWordModelBase::GetTableSelectionInformation(unsigned start, unsigned end, unsigned* mode,
                                                       unsigned* depth, unsigned* flags) {
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  if (rc != NO_ERROR) return rc;
  if (end < start) return generalErrInvalidParameter;
  uint32_t paragraphEnd = 0;
  LvcEntry first;
  rc = cache->GetRangeByOffset(start, nullptr, &paragraphEnd, &first);
  if (rc != NO_ERROR) return rc;
  unsigned m = 0, f = 0, d = 0;
  if (first.depth != 0) {
    f = kTableStartsInside;
    d = first.depth;
    // Each pass either goes one level outwards or sets kTableHoldsEnd, so the loop ends after at
    // most first.depth passes.
    while (d > 0 && (f & kTableHoldsEnd) == 0) {
      uint32_t tableEnd = 0;
      rc = cache->GetTableBounds(start, d, table_edits::kNoLimit, table_edits::kNoLimit, nullptr, &tableEnd);
      if (rc != NO_ERROR) return rc;
      // end is exclusive, so a range ending exactly at tableEnd still belongs to this table.
      if (end > tableEnd) {
        --d;
        continue;
      }
      unsigned cellEnd = 0;
      rc = GetCellRange(start, d, nullptr, &cellEnd);
      if (rc != NO_ERROR) return rc;
      f |= kTableEndsInside | kTableHoldsEnd;
      // A cell's last position is its mark. In a cell from 10 to 20, an end of 19 covers text
      // alone, while 20 takes in the mark and makes it a deletion of cells.
      if (end < cellEnd) f |= kTableInFirstCell;
      else m = kDeleteCells;
    }
    LvcEntry last;
    // The last position inside the range is end - 1; an empty range is judged by its own position.
    rc = cache->GetRangeByOffset(end > start ? end - 1 : end, nullptr, nullptr, &last);
    if (rc != NO_ERROR) return rc;
    if (last.depth != 0) f |= kTableEndsInside;
    // The second test catches a range that begins and ends at equal depths but in different
    // tables, where the loop had to go outwards.
    if (last.depth != first.depth || d != first.depth) f |= kTableDepthsDiffer;
  }
  // Deleting cells takes precedence. Otherwise the range must reach the end of the paragraph at
  // start, and an empty range stays plain.
  if (m == kDeletePlain && end >= paragraphEnd && end > start) m = kDeleteParagraphs;
  if (mode != nullptr) *mode = m;
  if (depth != nullptr) *depth = d;
  if (flags != nullptr) *flags = f;
  return NO_ERROR;
}

// Removes the part of range that lies in the cell at cp, keeping the cell mark. The story holding
// cp must be the current domain, because the story positions are derived from it.
BrmResult DWordModelBase::RemoveCellText(unsigned cp, const DSelection& range, unsigned depth, int textboxId,
                                         DDataChangeMessage* message, unsigned flags, unsigned* start,
                                         unsigned* end) {
  unsigned cellStart = 0, cellEnd = 0;
  BrmResult rc = GetCellRange(cp, depth, &cellStart, &cellEnd);
  if (rc != NO_ERROR) return rc;
  // Also keeps cellEnd - 1 below from wrapping around.
  if (cellEnd <= cellStart) return wdmErrBadTableDefinition;
  const DSelection ordered = range.Ordered();
  const unsigned from = cellStart > ordered.start ? cellStart : ordered.start;
  // With a cell from 10 to 20 and a range from 5 to 40, positions 10 to 19 are removed and the
  // mark at 19 stays.
  const unsigned to = cellEnd - 1 < ordered.end ? cellEnd - 1 : ordered.end;
  if (start != nullptr) *start = from;
  // Without overlap both results are from, so the caller gets an empty range and not a reversed
  // one.
  if (end != nullptr) *end = from < to ? to : from;
  if (from >= to) return NO_ERROR;
  const uint32_t storyStart = domainManager->StoryStart(domainManager->GetCurrentDomain());
  return RemoveText(from, to, from - storyStart, to - storyStart, textboxId, message, flags);
}

// Empties each cell the range touches but keeps cells and rows. The range must be ordered and not
// empty, since the walk begins at document.end - 1.
BrmResult DWordModelBase::RemoveCellsBackward(const DSelection& document, unsigned depth, int textboxId,
                                              DDataChangeMessage* message, unsigned flags) {
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR) return rc;
  if (cache == nullptr) return generalErrNotInitialized;
  // From the last cell backwards, so that the positions of the cells still to empty stay.
  for (uint32_t position = document.end - 1; position >= document.start;) {
    LvcEntry entry;
    rc = cache->GetRangeByOffset(position, nullptr, nullptr, &entry);
    if (rc != NO_ERROR) return rc;
    // A row-end mark at this depth belongs to no cell, so the walk steps back into the row's last
    // cell.
    if (entry.Has(LvcEntry::kRowEnd) && entry.depth == depth) {
      if (position == document.start) break;
      --position;
    }
    unsigned cellStart = 0;
    rc = GetCellRange(position, depth, &cellStart, nullptr);
    if (rc == NO_ERROR) rc = RemoveCellText(position, document, depth, textboxId, message, flags, nullptr, nullptr);
    if (rc != NO_ERROR) return rc;
    // Testing for 0 keeps cellStart - 1 from wrapping. With cells 10 to 20 and 20 to 30 and a
    // range from 12 to 28, the walk visits 27, then 19, and stops because 10 is not above 12.
    if (cellStart == 0 || cellStart <= document.start) break;
    position = cellStart - 1;
  }
  return NO_ERROR;
}

// Gives the left and right edges of the cell at cp from its row's format. The cell's index is
// found by counting back, cell by cell, to the row's start.
BrmResult DWordModelBase::GetCellWidth(unsigned cp, unsigned depth, int* left, int* right) {
  if (left == nullptr || right == nullptr) return generalErrNULLPointer;
  unsigned rowStart = 0, cellStart = 0;
  wdSmallTAP tap;
  BrmResult rc = GetRowFormat(cp, depth, &rowStart, nullptr, &tap);
  if (rc == NO_ERROR) rc = GetCellRange(cp, depth, &cellStart, nullptr);
  if (rc != NO_ERROR) return rc;
  unsigned index = 0;
  while (cellStart > rowStart) {
    unsigned previous = 0;
    rc = GetCellRange(cellStart - 1, depth, &previous, nullptr);
    // A cell that does not begin earlier than the one before would keep this loop running forever.
    if (rc == NO_ERROR && previous >= cellStart) rc = wdmErrBadTableDefinition;
    if (rc != NO_ERROR) return rc;
    cellStart = previous;
    ++index;
  }
  // Row records of damaged files may claim any count: at most 63 cells are read.
  int count = tap.itcMac < 0 ? 0 : tap.itcMac;
  if (count > table_edits::kMaxCells) count = table_edits::kMaxCells;
  // A row of n cells has n + 1 edges: with a count of 3, index 2 reads edges 2 and 3, and index 3
  // is refused.
  if (index >= static_cast<unsigned>(count)) return wdmErrEntryIndexOutOfRange;
  *left = tap.rgdxaCenter[index];
  *right = tap.rgdxaCenter[index + 1];
  return NO_ERROR;
}

// The combined selection in document positions, its story made current.
BrmResult DWordModelBase::CombinedDocumentSelection(DSelection* document, DSelection* story) {
  BrmResult rc = selectionManager->GetAllCombined(story);
  // The story is made current before the offsets are restricted and mapped, as those calls name no
  // story themselves.
  if (rc == NO_ERROR) rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  if (rc != NO_ERROR) return rc;
  *story = story->Ordered();
  domainManager->RestrictOffset(&story->start, true);
  domainManager->RestrictOffset(&story->end, true);
  domainManager->DomainCP2DocumentCP(story->start, &document->start);
  domainManager->DomainCP2DocumentCP(story->end, &document->end);
  return NO_ERROR;
}

// Selects the document range, deletes it as one table-structure step and leaves the caret at its start.
BrmResult DWordModelBase::DeleteTableRange(DSelection document, unsigned editFlags) {
  const uint32_t storyStart = domainManager->StoryStart(domainManager->GetCurrentDomain());
  DSelection story{document.start - storyStart, document.end - storyStart};
  BrmResult rc = SetSelectionInternal(1, &story, false);
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeTableStructure, true);
  if (rc == NO_ERROR) rc = EditText(&document, &story, nullptr, dataChangeMessage, editFlags);
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &story, false);
  BrmResult broadcast = NO_ERROR;
  if (rc == NO_ERROR) {
    dataChangeMessage->SetKind(kChangeTableStructure);
    broadcast = BroadcastDataChange();
  }
  // Reached after a failure too, so that a begun step does not stay open. An error of the edit is
  // returned first, then one from ending the step, then one from the broadcast.
  BrmResult ended = ConditionallyEndLinkedChange();
  if (rc != NO_ERROR) return rc;
  return ended != NO_ERROR ? ended : broadcast;
}

// Widens the selection to whole rows at the depth its two ends share, then deletes them. Where the
// edit is not possible or the selection is in no common table, nothing happens and NO_ERROR is
// returned.
BrmResult DWordModelBase::DeleteRows() {
  bool possible = false;
  BrmResult rc = IsEditTypePossible(LTN_EDIT_TYPE_INSERT_ROWS, &possible);
  if (rc != NO_ERROR || !possible) return rc;
  DSelection document{0, 0}, story{0, 0};
  rc = CombinedDocumentSelection(&document, &story);
  unsigned depth = 0;
  if (rc == NO_ERROR) rc = GetTableSelectionInformation(document.start, document.end, nullptr, &depth, nullptr);
  DLvc* cache = nullptr;
  if (rc == NO_ERROR) rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR || depth == 0 || cache == nullptr) return rc;
  // With rows 0 to 10 and 10 to 20, a selection from 2 to 10 must delete the first row alone, so
  // the second bound is looked up at 9. This is taken before the bounds overwrite document.
  const unsigned last = document.end > document.start ? document.end - 1 : document.end;
  rc = cache->GetRowBounds(document.start, depth, &document.start, nullptr);
  if (rc == NO_ERROR) rc = cache->GetRowBounds(last, depth, nullptr, &document.end);
  if (rc != NO_ERROR) return rc;
  return DeleteTableRange(document, kEditTableOverride | kEditKeepSelection);
}

// Deletes the innermost table around the start of the first selection; other selections and the
// selection's end play no part.
BrmResult DWordModelBase::DeleteTable() {
  bool possible = false;
  BrmResult rc = IsEditTypePossible(LTN_EDIT_TYPE_INSERT_ROWS, &possible);
  if (rc != NO_ERROR || !possible) return rc;
  DSelection first{0, 0};
  rc = selectionManager->GetAt(0, &first, true);
  if (rc == NO_ERROR) rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  DLvc* cache = nullptr;
  if (rc == NO_ERROR) rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR || cache == nullptr) return rc;
  DSelection document{0, 0};
  domainManager->DomainCP2DocumentCP(first.start, &document.start);
  domainManager->DomainCP2DocumentCP(first.end, &document.end);
  unsigned depth = 0;
  // Start is given twice so that a selection reaching out of a nested table does not raise the
  // result to the outer one.
  rc = GetTableSelectionInformation(document.start, document.start, nullptr, &depth, nullptr);
  if (rc != NO_ERROR || depth == 0) return rc;
  rc = cache->GetTableBounds(document.start, depth, table_edits::kNoLimit, table_edits::kNoLimit, &document.start,
                             &document.end);
  if (rc != NO_ERROR) return rc;
  return DeleteTableRange(document, kEditTableOverride);
}

BrmResult DWordModelBase::ScanForTable(bool* found) {
  if (found == nullptr) return generalErrNULLPointer;
  *found = false;
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR || cache == nullptr) return rc;
  // Stops at the first entry inside a table; without a cache the answer stays false and is no
  // error.
  for (uint32_t i = 0; i < cache->GetCount() && !*found; ++i) *found = cache->Entry(i).depth > 0;
  return NO_ERROR;
}

}  // namespace lettrino
