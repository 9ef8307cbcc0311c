// Table queries of the binary model: rows from the paragraph-level cache, their properties from the
// PAPX of the row's last character, and cell ends.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino {

BrmResult DWordModel::GetRowFormat(unsigned cp, unsigned depth, unsigned* start, unsigned* end, wdSmallTAP* tap) {
  if (paragraphCache == nullptr || paragraphPages == nullptr) return generalErrNotInitialized;
  uint32_t first = 0, last = 0;
  BrmResult rc = paragraphCache->GetRowBounds(cp, depth, &first, &last);
  if (rc != NO_ERROR) return rc;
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
    rc = NO_ERROR;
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
