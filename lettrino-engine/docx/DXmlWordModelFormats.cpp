// Formats and table cells of a word package at document positions: paragraph ranges and cells from the
// paragraph-level cache, the properties from the story part that holds the position.
#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlMainDocPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/fields/DFld.h"

namespace lettrino {

// The cache gives the paragraph's range, and the properties are read at its first position, so
// every cp inside one paragraph gets the same answer. A null pap skips the story part altogether.
// The outputs are written only once everything has succeeded.
BrmResult DXmlWordModel::GetParagraphFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) {
  if (paragraphCache == nullptr || GetDomainManager() == nullptr) return generalErrNotInitialized;
  uint32_t first = 0, last = 0;
  BrmResult rc = paragraphCache->GetRangeByOffset(cp, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  if (pap != nullptr) {
    DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetDomain(cp));
    if (part == nullptr) return generalErrNotInitialized;
    rc = part->GetParagraphFormat(first, pap);
    if (rc != NO_ERROR) return rc;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetCharacterFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp) {
  if (GetDomainManager() == nullptr) return generalErrNotInitialized;
  const DomainType story = GetDomainManager()->GetDomain(cp);
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  // Starts as null because the result of GetFieldPlex is not checked; the part is handed whatever
  // the call leaves here.
  DPointPlex* plex = nullptr;
  GetFieldPlex(story, &plex);
  uint32_t first = 0, last = 0;
  const BrmResult rc = part->GetCharacterFormat(cp, static_cast<DFld*>(plex), &first, &last, chp);
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

// The sections divide the main text; a position of another story takes the last section.
BrmResult DXmlWordModel::GetSectionProperties(unsigned cp, unsigned* start, unsigned* end, wdSmallSEP* sep) {
  if (sections == nullptr || paragraphCache == nullptr || fib == nullptr) return generalErrNotInitialized;
  const uint32_t count = sections->GetCount();
  // Without this, count - 1 below would wrap round to a huge index.
  if (count == 0) return wdmErrEntryIndexOutOfRange;
  uint32_t index = count - 1, first = 0, last = 0;
  // With three sections the index starts at 2. A cp at or behind the main text's end skips the
  // lookup and keeps 2; a lookup that fails sets it again, since the call may have written to it.
  if (cp < static_cast<uint32_t>(fib->GetMainTextCount()) && sections->GetRangeIndex(cp, &index) != NO_ERROR)
    index = count - 1;
  BrmResult rc = sections->GetRangeByIndex(index, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  if (sep != nullptr) {
    if (mainPart == nullptr) return generalErrNotInitialized;
    uint32_t paragraph = 0, paragraphEnd = 0;
    // WordprocessingML keeps a section's properties in its last paragraph, and those of the final
    // section at the end of the body. With a main text of 500, section 0 to 120 looks up the
    // paragraph holding 119 and reads from its start, while section 120 to 500 takes the final
    // branch. Testing last against 0 keeps last - 1 from wrapping.
    if (last >= static_cast<uint32_t>(fib->GetMainTextCount()) || last == 0 ||
        paragraphCache->GetRangeByOffset(last - 1, &paragraph, &paragraphEnd, nullptr) != NO_ERROR)
      rc = mainPart->ConstructFinalSectionFormat(wdSmallSEP(), EmptySepMask(), sep);
    else
      rc = mainPart->GetSectionProperties(paragraph, sep);
    if (rc != NO_ERROR) return rc;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

// Only the final position of a paragraph that carries the cell end flag answers true: for a
// paragraph from 10 to 15, that is 14, as the range's end is exclusive.
BrmResult DXmlWordModel::IsEndOfCell(unsigned cp, bool* endOfCell) {
  if (endOfCell == nullptr) return generalErrInvalidParameter;
  *endOfCell = false;
  if (paragraphCache == nullptr) return generalErrNotInitialized;
  uint32_t index = 0, first = 0, last = 0;
  BrmResult rc = paragraphCache->GetRangeIndex(cp, &index);
  if (rc == NO_ERROR) rc = paragraphCache->GetRangeByIndex(index, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  *endOfCell = last == cp + 1 && paragraphCache->Entry(index).Has(LvcEntry::kCellEnd);
  return NO_ERROR;
}

// Back to the paragraph before the cell (shallower, or a mark that bounds cells of this depth) and on to
// the paragraph that ends the cell; neither walk leaves the story.
BrmResult DXmlWordModel::GetCellRange(unsigned cp, unsigned depth, unsigned* start, unsigned* end) {
  if (paragraphCache == nullptr || GetDomainManager() == nullptr) return generalErrNotInitialized;
  // Depth 0 is text outside any table, which has no cell.
  if (depth == 0) return generalErrInvalidParameter;
  uint32_t index = 0;
  BrmResult rc = paragraphCache->GetRangeIndex(cp, &index);
  if (rc != NO_ERROR) return rc;
  // A deeper paragraph is accepted: a cp inside a nested table at depth 2 can ask for the cell
  // around it at depth 1.
  if (paragraphCache->Entry(index).depth < depth) return generalErrInvalidParameter;
  DDomainManager* domains = GetDomainManager();
  const DomainType story = domains->GetDomain(cp);
  uint32_t first = 0, last = 0;
  uint32_t cellFirst = 0, cellEnd = 0;
  // The range starts as the paragraph of cp itself, which stands if the walk back stops at once.
  rc = paragraphCache->GetRangeByIndex(index, &cellFirst, &cellEnd, nullptr);
  // Marks of deeper cells do not stop the walk, as a nested table belongs to the cell. Take
  // paragraphs 0-5 at depth 0, then 5-9, 9-12 and 12-20 at depth 1, the last two ending cells. For
  // cp 10 the walk takes in 5-9 and stops at depth 0; the walk on stops at 9-12 itself, giving 5
  // to 12.
  for (uint32_t q = index; rc == NO_ERROR && q > 0; --q) {
    const LvcEntry entry = paragraphCache->Entry(q - 1);
    if (entry.depth < depth || (entry.depth == depth && (entry.Has(LvcEntry::kRowEnd) || entry.Has(LvcEntry::kCellEnd))))
      break;
    rc = paragraphCache->GetRangeByIndex(q - 1, &first, &last, nullptr);
    if (rc != NO_ERROR || domains->GetDomain(first) != story) break;
    cellFirst = first;
  }
  const uint32_t count = paragraphCache->GetCount();
  // Begins at the paragraph of cp, not the one after it, because that paragraph may itself end the
  // cell.
  for (uint32_t q = index; rc == NO_ERROR && q < count; ++q) {
    const LvcEntry entry = paragraphCache->Entry(q);
    rc = paragraphCache->GetRangeByIndex(q, &first, &last, nullptr);
    if (rc != NO_ERROR || domains->GetDomain(first) != story) break;
    // Tested before cellEnd moves, so a shallower paragraph is never counted into the cell.
    if (entry.depth < depth) break;
    cellEnd = last;
    if (entry.depth == depth && entry.Has(LvcEntry::kCellEnd)) break;
  }
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = cellFirst;
  if (end != nullptr) *end = cellEnd;
  return NO_ERROR;
}

}  // namespace lettrino
