// Table queries of the binary model: rows from the paragraph-level cache, their properties from the
// PAPX of the row's last character, cells from the cell marks, and cell ends.
#include <algorithm>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino {

BrmResult DWordModel::GetRowFormat(unsigned cp, unsigned depth, unsigned* start, unsigned* end, wdSmallTAP* tap) {
  if (paragraphCache == nullptr || paragraphPages == nullptr) return generalErrNotInitialized;
  BrmResult rc = CheckTableDepthAt(cp, depth);
  if (rc != NO_ERROR) return rc;
  uint32_t first = 0, last = 0;
  rc = paragraphCache->GetRowBounds(cp, depth, &first, &last);
  if (rc != NO_ERROR) return rc;
  // A damaged table whose last row has no row mark: the row ends with its table.
  uint32_t tableFirst = 0, tableEnd = 0;
  rc = paragraphCache->GetTableBounds(cp, depth, DPlex::kNotSet, DPlex::kNotSet, &tableFirst, &tableEnd);
  if (rc != NO_ERROR) return rc;
  first = std::max(first, tableFirst);
  last = std::min(last, tableEnd);
  if (last <= first) return wdmErrEntryIndexOutOfRange;
  if (tap != nullptr) {
    *tap = wdSmallTAP();
    uint32_t pieceFirst = 0, pieceEnd = 0, fc = 0;
    wdPCD pcd;
    uint8_t grpprl[DPx::kGrpprlBufferSize];
    uint32_t length = 0;
    rc = PieceOf(last - 1, &pieceFirst, &pieceEnd, &pcd, &fc);
    if (rc == NO_ERROR) rc = paragraphPages->GetGrpprlByOffset(fc, nullptr, &length, grpprl);
    // A row whose PAPX cannot be read or applied keeps the initial row properties.
    if (rc == NO_ERROR && length > 2 &&
        ApplyGrpprl(&sprmInfo, grpprl + 2, length - 2, nullptr, nullptr, tap, nullptr) != NO_ERROR) {
      *tap = wdSmallTAP();
    }
    if (tap->itcMac < 0 || tap->itcMac > kMaxTableCells) *tap = wdSmallTAP();
    rc = NO_ERROR;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DWordModel::CheckTableDepthAt(unsigned cp, unsigned depth) {
  if (depth == 0) return generalErrInvalidParameter;
  uint32_t index = 0;
  BrmResult rc = paragraphCache->GetRangeIndex(cp, &index);
  if (rc != NO_ERROR) return rc;
  // No row or cell of that depth holds a paragraph that lies in shallower text.
  return paragraphCache->Entry(index).depth < depth ? generalErrInvalidParameter : NO_ERROR;
}

bool DWordModel::IsRowMarkAt(uint32_t paragraph, unsigned depth) const {
  const LvcEntry entry = paragraphCache->Entry(paragraph);
  return entry.depth == depth && entry.Has(LvcEntry::kRowEnd);
}

BrmResult DWordModel::EndsCellAt(uint32_t paragraph, unsigned depth, uint32_t* first, uint32_t* end, bool* endsCell) {
  *endsCell = false;
  BrmResult rc = paragraphCache->GetRangeByIndex(paragraph, first, end, nullptr);
  if (rc != NO_ERROR) return rc;
  if (*end <= *first) return wdmErrEntryIndexOutOfRange;
  if (paragraphCache->Entry(paragraph).depth != depth) return NO_ERROR;
  return IsEndOfCell(*end - 1, endsCell);
}

BrmResult DWordModel::GetCellRange(unsigned cp, unsigned depth, unsigned* start, unsigned* end) {
  if (paragraphCache == nullptr) return generalErrNotInitialized;
  BrmResult rc = CheckTableDepthAt(cp, depth);
  if (rc != NO_ERROR) return rc;
  uint32_t p = 0;
  rc = paragraphCache->GetRangeIndex(cp, &p);
  if (rc != NO_ERROR) return rc;
  uint32_t first = 0, last = 0;
  bool endsCell = false;
  rc = EndsCellAt(p, depth, &first, &last, &endsCell);
  if (rc != NO_ERROR) return rc;
  // Backwards: deeper paragraphs and paragraphs of this depth that end no cell belong to the cell;
  // a shallower paragraph or the previous cell's mark ends the walk.
  for (uint32_t q = p; q > 0; --q) {
    if (paragraphCache->Entry(q - 1).depth < depth || IsRowMarkAt(q - 1, depth)) break;
    uint32_t qFirst = 0, qEnd = 0;
    bool previousEnds = false;
    rc = EndsCellAt(q - 1, depth, &qFirst, &qEnd, &previousEnds);
    if (rc != NO_ERROR) return rc;
    if (previousEnds) break;
    first = qFirst;
  }
  // Forwards to the cell's mark; in a damaged table a shallower paragraph or the row's mark ends the
  // cell before it.
  const uint32_t count = paragraphCache->GetCount();
  for (uint32_t q = p + 1; !endsCell && q < count; ++q) {
    if (paragraphCache->Entry(q).depth < depth || IsRowMarkAt(q, depth)) break;
    uint32_t qFirst = 0;
    rc = EndsCellAt(q, depth, &qFirst, &last, &endsCell);
    if (rc != NO_ERROR) return rc;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DWordModel::IsEndOfCell(unsigned cp, bool* endOfCell) {
  if (endOfCell == nullptr) return generalErrInvalidParameter;
  *endOfCell = false;
  unsigned short character = 0;
  BrmResult rc = PeekText(cp, &character, true);
  if (rc != NO_ERROR) return rc;
  if (character == 7) {
    *endOfCell = true;
  } else if (character == 13 && paragraphCache != nullptr) {
    uint32_t index = 0;
    if (paragraphCache->GetRangeIndex(cp, &index) == NO_ERROR && paragraphCache->Entry(index).depth > 1) {
      wdSmallPAP pap;
      rc = GetParagraphFormat(cp, nullptr, nullptr, &pap);
      *endOfCell = rc == NO_ERROR && pap.fInnerTableCell != 0;
    }
  }
  return rc;
}

}  // namespace lettrino
