// Tables and rows inserted into the binary document mark by mark: while a mark goes in, a base
// override makes its paragraph (and for copied rows its characters) take prepared properties instead
// of its neighbours'; the overrides are cleared after every mark and on every way out. Column
// commands are not offered by this model.
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/host/Unavailable.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/format/ParagraphMarks.h"
#include "lettrino-engine/store/sprm/RowDescriptorUpdates.h"
#include "lettrino-engine/store/sprm/RowPapx.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace table_inserts {

// A row holds at most this many cells.
constexpr unsigned kMaxColumns = 63;

// Clears both overrides when it goes out of scope, whatever way the insertion ends.
class OverrideGuard {
 public:
  // Keeps a plain pointer without owning it, so the model must outlive the guard.
  explicit OverrideGuard(DWordModel* model) : model(model) {}
  ~OverrideGuard() { model->ClearRowFormattingOverrides(); }
  // Not copyable: the destructor of a copy would clear the overrides while the insertion under the
  // first guard is still using them.
  OverrideGuard(const OverrideGuard&) = delete;
  OverrideGuard& operator=(const OverrideGuard&) = delete;

 private:
  DWordModel* model;
};

}  // namespace table_inserts

using namespace table_inserts;

// Also runs when no override is set, for example from the guard after the insertion loops have
// already cleared theirs. Either page table may be absent.
void DWordModel::ClearRowFormattingOverrides() {
  if (paragraphPages != nullptr) paragraphPages->EndBaseOverride();
  if (characterPages != nullptr) characterPages->EndBaseOverride();
}

// Builds the properties from scratch, for a new table. With row set they are those of a row mark,
// with its cell count and edges; otherwise those of a cell paragraph, and cellCount, left and
// right are not used. Only the paragraph override is set, and paragraphPages must exist, which
// InsertTable checks before calling.
BrmResult DWordModel::SetRowFormattingOverrides(unsigned depth, bool row, unsigned cellCount, int left, int right) {
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  unsigned length = 0;
  BrmResult rc = row ? CreateRowPapx(&sprmInfo, static_cast<int>(depth), cellCount, left, right, grpprl, &length,
                                     sizeof grpprl)
                     : CreateCellPapx(static_cast<int>(depth), grpprl, &length, sizeof grpprl);
  return rc == NO_ERROR ? paragraphPages->SetBaseOverrideFormat(grpprl, length) : rc;
}

// Copies the properties from an existing mark at document position cp, for a row modelled on
// another. takePapx and takeChpx choose the paragraph and character overrides separately. An error
// may leave the paragraph override set without the character one, so the caller clears both
// whatever the result.
BrmResult DWordModel::SetRowFormattingOverrides(unsigned cp, ltn_insertion_location_type location, bool rowEnd,
                                                bool takePapx, bool takeChpx) {
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  uint32_t length = 0;
  BrmResult rc = NO_ERROR;
  if (takePapx) {
    rc = ReadGrpprlAt(paragraphPages, cp, grpprl, sizeof grpprl, &length);
    // The property modifiers of a PAPX follow two leading bytes, which GetRowFormat skips as well;
    // anything shorter cannot describe a table paragraph.
    if (rc == NO_ERROR && length < 2) rc = wdmErrBadTableDefinition;
    // Only the row mark carries the row's own description, so cell marks skip this step.
    // InsertRows has already limited location to before or after, so exactly one of the two flags
    // is true.
    if (rc == NO_ERROR && rowEnd)
      rc = PrepareRowSprmsForDuplication(&sprmInfo, length, grpprl, location == LTN_INSERT_AFTER,
                                         location == LTN_INSERT_BEFORE);
    if (rc == NO_ERROR) rc = paragraphPages->SetBaseOverrideFormat(grpprl, length);
  }
  if (rc == NO_ERROR && takeChpx) {
    rc = ReadGrpprlAt(characterPages, cp, grpprl, sizeof grpprl, &length);
    bool changed = false;
    // The new mark must not inherit the revision marking of the character it is modelled on. The
    // call may shorten the list, so length is updated before the override is set.
    if (rc == NO_ERROR) DChpx::RemoveTrackChangesFromGrpprl(grpprl, &length, &changed);
    if (rc == NO_ERROR) rc = characterPages->SetBaseOverrideFormat(grpprl, length);
  }
  return rc;
}

// One mark inserted at a document position of the current story; its paragraph's cache entry made
// from the properties it took; the position moved past it.
BrmResult DWordModel::InsertTableMark(unsigned* cp, const VString& mark, unsigned flags) {
  // EditText takes the same empty range twice, in document and in story positions. If the story
  // starts at 500, document position 520 is story position 20.
  const uint32_t storyStart = GetDomainManager()->StoryStart(GetDomainManager()->GetCurrentDomain());
  DSelection document{*cp, *cp};
  DSelection story{*cp - storyStart, *cp - storyStart};
  BrmResult rc = EditText(&document, &story, &mark, GetDataChangeMessage(), flags);
  // The cache entry is renewed before the next mark goes in, because row and cell lookups take
  // paragraph depths from this cache. The caller's override is still set at this point.
  if (rc == NO_ERROR) rc = RegenerateLvcEntry(*cp);
  // A mark is one character. On failure the position stays where it was.
  if (rc == NO_ERROR) ++*cp;
  return rc;
}

// Inserts one mark per cell and one per row, all at a position that moves forward: 2 rows of 3
// columns take 2 * (3 + 1) = 8 marks. Once the linked change has been started there is no early
// return; errors travel in rc down to FinishTableEdit, which closes the change.
BrmResult DWordModel::InsertTable(unsigned rows, unsigned columns) {
  if (paragraphCache == nullptr || paragraphPages == nullptr || GetChangeLog() == nullptr)
    return generalErrNotInitialized;
  bool possible = false;
  BrmResult rc = IsEditTypePossible(LTN_EDIT_TYPE_INSERT_TABLE, &possible);
  // When the edit is not possible here, the result is NO_ERROR and the document stays unchanged.
  if (rc != NO_ERROR || !possible) return rc;
  if (rows == 0) rows = 1;
  if (columns == 0) columns = 1;
  if (columns > kMaxColumns) columns = kMaxColumns;
  DSelection document{0, 0}, story{0, 0};
  rc = CombinedDocumentSelection(&document, &story);
  uint32_t paragraphStart = 0;
  LvcEntry entry;
  if (rc == NO_ERROR) rc = paragraphCache->GetRangeByOffset(document.start, &paragraphStart, nullptr, &entry);
  if (rc != NO_ERROR) return rc;
  // Ordinary text has depth 0, so its new table gets depth 1; inside a cell of depth 1 the new
  // table is nested at depth 2.
  const unsigned outer = entry.depth;
  const unsigned depth = outer + 1;
  int left = kRowEdgeNotGiven, right = kRowEdgeNotGiven;
  // A nested table takes its edges from the cell around it. At the outer level both edges stay
  // kRowEdgeNotGiven.
  if (outer > 0 && (rc = GetCellWidth(document.start, outer, &left, &right)) != NO_ERROR) return rc;
  OverrideGuard guard(this);
  rc = StartLinkedChange(kChangeTableStructure, true);
  // Read after the linked change has started, so that the selections stored before and after the
  // edit are filed under the same change number.
  const uint32_t startChange = GetChangeLog()->GetCurrentChangeNumber();
  if (rc == NO_ERROR) rc = GetSelectionChangeFile(false)->Store(startChange);
  unsigned cp = document.start;
  // A caret inside a paragraph splits it first, so the table begins with a paragraph of its own.
  // With the paragraph at 100 and the caret at 105, the mark goes in at 105 and the table starts
  // at 106. No override is set yet, so this mark takes its properties in the ordinary way.
  if (rc == NO_ERROR && paragraphStart < cp) {
    VString eop;
    GetEop(&eop, true);
    rc = InsertTableMark(&cp, eop, 0);
  }
  const unsigned tableStart = cp;
  VString eoc;
  // Cell marks and row marks are the same text; only the override in force when one goes in makes
  // it a cell or a row end.
  GetEoc(&eoc, static_cast<int>(depth), true);
  for (unsigned row = 0; row < rows && rc == NO_ERROR; ++row) {
    // One override serves all cell marks of the row. It has to be cleared before the row's own
    // properties are set, and the clearing also runs when a mark has failed.
    rc = SetRowFormattingOverrides(depth, false, columns, left, right);
    for (unsigned column = 0; column < columns && rc == NO_ERROR; ++column) rc = InsertTableMark(&cp, eoc, 0);
    ClearRowFormattingOverrides();
    if (rc == NO_ERROR) rc = SetRowFormattingOverrides(depth, true, columns, left, right);
    if (rc == NO_ERROR) rc = InsertTableMark(&cp, eoc, 0);
    ClearRowFormattingOverrides();
  }
  const uint32_t storyStart = GetDomainManager()->StoryStart(GetDomainManager()->GetCurrentDomain());
  // SetSelectionInternal takes story positions. The caret goes to the start of the first cell,
  // after any paragraph mark inserted for the split.
  const DSelection caret{tableStart - storyStart, tableStart - storyStart};
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &caret, false);
  if (rc == NO_ERROR) rc = GetSelectionChangeFile(true)->Store(startChange);
  return FinishTableEdit(rc);
}

// The edit's data change goes out and the linked change closes: the first error of the edit, the
// broadcast and the close.
BrmResult DWordModel::FinishTableEdit(BrmResult rc) {
  BrmResult broadcast = NO_ERROR;
  // A failed edit is not broadcast, but the linked change is still closed below; otherwise it
  // would stay open for the next edit.
  if (rc == NO_ERROR) {
    GetDataChangeMessage()->SetKind(kChangeTableStructure);
    broadcast = BroadcastDataChange();
  }
  const BrmResult ended = ConditionallyEndLinkedChange();
  if (rc != NO_ERROR) return rc;
  return broadcast != NO_ERROR ? broadcast : ended;
}

// Steps from row to row at the depth of the selection, counting until a row reaches the
// selection's end. With rows 10-15, 15-20 and 20-25 and a selection of 12 to 22 the count is 3;
// the template is 10-15 for inserting before and 20-25 for inserting after.
BrmResult DWordModel::GetSelectedRowCount(ltn_insertion_location_type location, unsigned* count,
                                          DSelection* templateRow, unsigned* depth) {
  *count = 0;
  DSelection document{0, 0}, story{0, 0};
  BrmResult rc = CombinedDocumentSelection(&document, &story);
  if (rc == NO_ERROR) rc = GetTableSelectionInformation(document.start, document.end, nullptr, depth, nullptr);
  // Outside a table the result is NO_ERROR with a count of 0, which InsertRows takes as nothing to
  // do.
  if (rc != NO_ERROR || *depth == 0) return rc;
  uint32_t rowStart = 0, rowEnd = 0;
  for (uint32_t cp = document.start;;) {
    rc = paragraphCache->GetRowBounds(cp, *depth, &rowStart, &rowEnd);
    // A row that does not end past cp would keep this loop running forever.
    if (rc == NO_ERROR && rowEnd <= cp) rc = wdmErrBadTableDefinition;
    if (rc != NO_ERROR) return rc;
    if (*count == 0 || location == LTN_INSERT_AFTER) *templateRow = {rowStart, rowEnd};
    ++*count;
    // A selection that ends exactly at a row's end does not take in the next row, and a bare caret
    // counts as one row.
    if (rowEnd >= document.end) break;
    cp = rowEnd;
  }
  return rc;
}

// Selects count consecutive rows, beginning with the row at a story position, as one selection per
// row. Row lookups use document positions and the selection uses story positions, hence the
// conversions both ways.
BrmResult DWordModel::SelectRows(unsigned storyOffset, unsigned depth, unsigned count) {
  DDomainManager* domains = GetDomainManager();
  const DomainType current = domains->GetCurrentDomain();
  const uint32_t storyStart = domains->StoryStart(current);
  uint32_t storyEnd = 0;
  BrmResult rc = GetDomainRange(current, nullptr, &storyEnd);
  if (rc != NO_ERROR) return rc;
  std::vector<DSelection> rows;
  uint32_t cp = storyOffset + storyStart;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t start = 0, end = 0;
    rc = paragraphCache->GetRowBounds(cp, depth, &start, &end);
    // Both the end - 1 below and the step to the next row need a row that is not empty.
    if (rc == NO_ERROR && end <= start) rc = wdmErrBadTableDefinition;
    if (rc != NO_ERROR) return rc;
    // Turns a document position into a story position held between 0 and the story's end. The
    // comparison comes before the subtraction because an unsigned difference would wrap to a huge
    // value.
    auto clamp = [&](uint32_t at) {
      const uint32_t offset = at > storyStart ? at - storyStart : 0;
      return offset < storyEnd ? offset : storyEnd;
    };
    // The last position of the row, its row mark, stays outside: in a story starting at 0, row
    // 40-45 is selected as 40 to 44.
    rows.push_back({clamp(start), clamp(end - 1)});
    cp = end;
  }
  return SetSelectionInternal(static_cast<unsigned>(rows.size()), rows.data(), false);
}

// Adds as many rows as the selection touches, each a copy of one template row: for every template
// cell a mark with that cell's properties, then a mark with the row's. Cell contents are not
// copied. As in InsertTable, nothing returns early once the linked change is open.
BrmResult DWordModel::InsertRows(ltn_insertion_location_type location) {
  if (paragraphCache == nullptr || paragraphPages == nullptr || GetChangeLog() == nullptr)
    return generalErrNotInitialized;
  if (location != LTN_INSERT_BEFORE && location != LTN_INSERT_AFTER)
    return generalErrInvalidParameter;
  bool possible = false;
  BrmResult rc = IsEditTypePossible(LTN_EDIT_TYPE_INSERT_ROWS, &possible);
  if (rc != NO_ERROR || !possible) return rc;
  unsigned count = 0, depth = 0;
  DSelection templateRow{0, 0};
  rc = GetSelectedRowCount(location, &count, &templateRow, &depth);
  if (rc != NO_ERROR || count == 0) return rc;
  OverrideGuard guard(this);
  rc = StartLinkedChange(kChangeTableStructure, true);
  const uint32_t startChange = GetChangeLog()->GetCurrentChangeNumber();
  if (rc == NO_ERROR) rc = GetSelectionChangeFile(false)->Store(startChange);
  VString eoc;
  GetEoc(&eoc, static_cast<int>(depth), true);
  const bool above = location == LTN_INSERT_BEFORE;
  unsigned cp = above ? templateRow.start : templateRow.end;
  // Kept because cp moves with each mark; the new rows start here in both directions, and
  // SelectRows needs their first position.
  const unsigned firstNew = cp;
  for (unsigned row = 0; row < count && rc == NO_ERROR; ++row) {
    unsigned cell = templateRow.start;
    // The template's last position is its row mark, which is handled after the loop, so the walk
    // stops before it.
    while (rc == NO_ERROR && cell + 1 < templateRow.end) {
      unsigned cellStart = 0, cellEnd = 0;
      rc = GetCellRange(cell, depth, &cellStart, &cellEnd);
      // The cell has to end past the current position, or the loop would not advance, and before
      // the row's end, or it would take in the row mark.
      if (rc == NO_ERROR && (cellEnd <= cell || cellEnd >= templateRow.end)) rc = wdmErrBadTableDefinition;
      // The properties of a cell are read at its mark, the last character of its range.
      if (rc == NO_ERROR) rc = SetRowFormattingOverrides(cellEnd - 1, location, false, true, true);
      if (rc == NO_ERROR) rc = InsertTableMark(&cp, eoc, kEditKeepSelection);
      ClearRowFormattingOverrides();
      cell = cellEnd;
      // Marks inserted above push the template along by one each. With a template of 100-104 whose
      // first cell ends at 102, one mark at 100 moves the row to 101-105 and the next cell to 103.
      // Below, the marks go in at or after the template's end and nothing shifts.
      if (above) {
        ++templateRow.start;
        ++templateRow.end;
        ++cell;
      }
    }
    if (rc == NO_ERROR) rc = SetRowFormattingOverrides(templateRow.end - 1, location, true, true, true);
    if (rc == NO_ERROR) rc = InsertTableMark(&cp, eoc, kEditKeepSelection);
    ClearRowFormattingOverrides();
    // The new row mark shifts the template once more. Without this the next row would read its
    // properties one position too early.
    if (above) {
      ++templateRow.start;
      ++templateRow.end;
    }
  }
  const uint32_t storyStart = GetDomainManager()->StoryStart(GetDomainManager()->GetCurrentDomain());
  if (rc == NO_ERROR) rc = SelectRows(firstNew - storyStart, depth, count);
  if (rc == NO_ERROR) rc = GetSelectionChangeFile(true)->Store(startChange);
  return FinishTableEdit(rc);
}

BrmResult DWordModel::InsertColumns(ltn_insertion_location_type) { return Unavailable(GetPlatformExtender()); }

BrmResult DWordModel::DeleteColumns() { return Unavailable(GetPlatformExtender()); }

}  // namespace lettrino
