// Tab and shift-tab inside a table: the caret goes to the next or the previous cell, whose text
// (without its cell mark) becomes the selection, and the views are asked to bring it into view. Tab
// in the last cell adds a row in the normal edit mode.
#include <new>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

namespace table_tabs {

// GetTableBounds without limits.
constexpr uint32_t kUnbounded = 0x7FFE7FFE;
constexpr unsigned kTab = 0x20;
constexpr unsigned kShiftTab = 0x40;

}  // namespace table_tabs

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
  unsigned cellStart = 0, cellEnd = 0;
  uint32_t rowStart = 0, rowEnd = 0, tableStart = 0, tableEnd = 0;
  rc = GetCellRange(cp, depth, &cellStart, &cellEnd);
  if (rc == NO_ERROR) rc = cache->GetRowBounds(cp, depth, &rowStart, &rowEnd);
  if (rc == NO_ERROR) rc = cache->GetTableBounds(cp, depth, kUnbounded, kUnbounded, &tableStart, &tableEnd);
  if (rc != NO_ERROR) return rc;
  unsigned target = 0;
  if (forwards) {
    // After a row's last cell comes its row-end mark, then the next row.
    target = cellEnd + 1 == rowEnd ? rowEnd : cellEnd;
    if (target >= tableEnd) {
      // Past the last cell the normal edit mode adds a row below the last one and goes into it.
      if (!InNormalEditMode()) return NO_ERROR;
      const uint32_t storyStart = domainManager->StoryStart(domainManager->GetCurrentDomain());
      const DSelection lastRowEnd{tableEnd - 1 - storyStart, tableEnd - 1 - storyStart};
      rc = SetSelectionInternal(1, &lastRowEnd, false);
      if (rc == NO_ERROR) rc = InsertRows(LTN_INSERT_AFTER);
      if (rc == NO_ERROR) rc = cache->GetTableBounds(cp, depth, kUnbounded, kUnbounded, &tableStart, &tableEnd);
      if (rc != NO_ERROR) return rc;
      if (target >= tableEnd) return NO_ERROR;
    }
  } else {
    if (cellStart <= tableStart) return NO_ERROR;
    target = cellStart == rowStart ? cellStart - 2 : cellStart - 1;
  }
  unsigned targetStart = 0, targetEnd = 0;
  rc = GetCellRange(target, depth, &targetStart, &targetEnd);
  if (rc != NO_ERROR) return rc;
  if (targetEnd <= targetStart) return wdmErrBadTableDefinition;
  const DomainType story = domainManager->GetCurrentDomain();
  const uint32_t storyStart = domainManager->StoryStart(story);
  const DSelection cell{targetStart - storyStart, targetEnd - 1 - storyStart};
  rc = SetSelection(story, 1, &cell, kSelectionSourceModel, true, kNoLimit, kNoLimit);
  if (rc != NO_ERROR) return rc;
  DShowSelectionMessage* show = new (std::nothrow) DShowSelectionMessage();
  if (show == nullptr) return wdmErrMemoryError;
  rc = Broadcast(kChannelShowSelection, show);
  show->Release();
  return rc;
}

}  // namespace lettrino
