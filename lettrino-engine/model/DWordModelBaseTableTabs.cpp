// Tab and shift-tab inside a table: the caret goes to the next or the previous cell, whose text
// (without its cell mark) becomes the selection, and the views are asked to bring it into view. Tab
// in the last cell adds a row in the normal edit mode.
#include <memory>
#include <new>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

namespace table_tabs {

// GetTableBounds without limits.
constexpr uint32_t kUnbounded = 0x7FFE7FFE;
constexpr unsigned kTab = 0x20;
constexpr unsigned kShiftTab = 0x40;

}  // namespace table_tabs

// The position of the cell after (or before) the cell at cp: after a row's last cell comes its
// row-end mark, then the next row; before a row's first, the previous row's last cell. none: the
// table ends there.
BrmResult DWordModelBase::AdjacentTableCell(unsigned cp, unsigned depth, bool forwards, uint32_t tableStart,
                                            uint32_t tableEnd, unsigned* target, bool* none) {
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  unsigned cellStart = 0, cellEnd = 0;
  uint32_t rowStart = 0, rowEnd = 0;
  if (rc == NO_ERROR) rc = GetCellRange(cp, depth, &cellStart, &cellEnd);
  if (rc == NO_ERROR) rc = cache->GetRowBounds(cp, depth, &rowStart, &rowEnd);
  if (rc != NO_ERROR) return rc;
  *none = true;
  if (forwards) {
    *target = cellEnd + 1 == rowEnd ? rowEnd : cellEnd;
    // Every step moves on, whatever a damaged table answers.
    *none = *target >= tableEnd || *target <= cp;
  } else if (cellStart > tableStart && cellStart >= rowStart) {
    *target = cellStart == rowStart ? cellStart - 2 : cellStart - 1;
    *none = *target >= cp || *target < tableStart;
  }
  return NO_ERROR;
}

// Whether tab passes over the cell at cp: its row is hidden (the row-end mark is not shown) or the
// cell continues a vertical merge.
BrmResult DWordModelBase::IsTabPassingOver(unsigned cp, unsigned depth, bool* passOver) {
  using namespace table_tabs;
  *passOver = false;
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  uint32_t rowStart = 0, rowEnd = 0;
  if (rc == NO_ERROR) rc = cache->GetRowBounds(cp, depth, &rowStart, &rowEnd);
  if (rc != NO_ERROR) return rc;
  const DomainType story = domainManager->GetCurrentDomain();
  const uint32_t storyStart = domainManager->StoryStart(story);
  if (rowEnd > rowStart && rowEnd - 1 >= storyStart) {
    bool shown = true;
    unsigned start = 0, end = 0, reasons = 0;
    rc = GetDisplayableRange(story, rowEnd - 1 - storyStart, &start, &end, &shown, &reasons);
    if (rc != NO_ERROR) return rc;
    if (!shown) {
      *passOver = true;
      return NO_ERROR;
    }
  }
  std::unique_ptr<wdSmallTAP> row(new (std::nothrow) wdSmallTAP());
  if (row == nullptr) return wdmErrMemoryError;
  unsigned index = 0;
  rc = GetRowFormat(cp, depth, nullptr, nullptr, row.get());
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  if (rc == NO_ERROR) rc = GetCellIndex(story, cp - storyStart, depth, &index);
  if (rc != NO_ERROR) return rc;
  if (index >= static_cast<unsigned>(kMaxTableCells)) return NO_ERROR;
  const uint16_t flags = row->rgtc[index].rgf();
  *passOver = (flags & kTcVertMerge) != 0 && (flags & kTcVertRestart) == 0;
  return NO_ERROR;
}

BrmResult DWordModelBase::HandleTableTabNavigation(const DSelection& documentRange, unsigned flags) {
  using namespace table_tabs;
  const bool forwards = (flags & kTab) != 0;
  if (!forwards && (flags & kShiftTab) == 0) return NO_ERROR;
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  unsigned depth = 0;
  if (rc == NO_ERROR) rc = GetTableSelectionInformation(documentRange.start, documentRange.end, nullptr, &depth, nullptr);
  if (rc != NO_ERROR || depth == 0) return rc;
  const unsigned cp = documentRange.start;
  uint32_t tableStart = 0, tableEnd = 0;
  rc = cache->GetTableBounds(cp, depth, kUnbounded, kUnbounded, &tableStart, &tableEnd);
  if (rc != NO_ERROR) return rc;
  unsigned target = 0;
  bool none = false;
  rc = AdjacentTableCell(cp, depth, forwards, tableStart, tableEnd, &target, &none);
  // Hidden rows and cells that continue a vertical merge are passed over.
  for (bool skipped = true; rc == NO_ERROR && !none && skipped;) {
    rc = IsTabPassingOver(target, depth, &skipped);
    if (rc == NO_ERROR && skipped)
      rc = AdjacentTableCell(target, depth, forwards, tableStart, tableEnd, &target, &none);
  }
  if (rc != NO_ERROR) return rc;
  if (none && forwards && target >= tableEnd) {
    // Past the last cell the normal edit mode adds a row below the last one and goes into it.
    if (!InNormalEditMode()) return NO_ERROR;
    const uint32_t storyStart = domainManager->StoryStart(domainManager->GetCurrentDomain());
    const DSelection lastRowEnd{tableEnd - 1 - storyStart, tableEnd - 1 - storyStart};
    rc = SetSelectionInternal(1, &lastRowEnd, false);
    if (rc == NO_ERROR) rc = InsertRows(LTN_INSERT_AFTER);
    if (rc == NO_ERROR) rc = cache->GetTableBounds(cp, depth, kUnbounded, kUnbounded, &tableStart, &tableEnd);
    if (rc != NO_ERROR) return rc;
    none = target >= tableEnd;
  }
  if (none) return NO_ERROR;
  unsigned targetStart = 0, targetEnd = 0;
  rc = GetCellRange(target, depth, &targetStart, &targetEnd);
  if (rc != NO_ERROR) return rc;
  if (targetEnd <= targetStart) return wdmErrBadTableDefinition;
  const DomainType story = domainManager->GetCurrentDomain();
  const uint32_t storyStart = domainManager->StoryStart(story);
  const DSelection cell{targetStart - storyStart, targetEnd - 1 - storyStart};
  rc = SetSelection(story, 1, &cell, kSelectionSourceModel, true, kNoLimit, kNoLimit);
  return rc != NO_ERROR ? rc : BroadcastShowSelection();
}

BrmResult DWordModelBase::BroadcastShowSelection() {
  DShowSelectionMessage* show = new (std::nothrow) DShowSelectionMessage();
  if (show == nullptr) return wdmErrMemoryError;
  const BrmResult rc = Broadcast(kChannelShowSelection, show);
  show->Release();
  return rc;
}

}  // namespace lettrino
