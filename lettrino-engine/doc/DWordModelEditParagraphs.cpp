// The paragraph rules of the binary model's text edits: a deletion that merges two paragraphs keeps
// the first one's properties (the merge exception), merges whose marks differ redraw both
// paragraphs, and text typed at the end of a list paragraph redraws its number when the mark's
// character properties change.
#include <cstring>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "platform/core/ByteOrder.h"

namespace lettrino {

namespace edit_paragraphs {

constexpr unsigned kSprmInnerTableCell = 0x244B;
constexpr unsigned kSprmTableDepth = 0x6649;
// Character grpprls hold at most a length byte's worth.
constexpr uint32_t kCharacterGrpprlSize = 255;

bool SameBytes(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength) {
  return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
}

}  // namespace edit_paragraphs

using namespace edit_paragraphs;

// The stored grpprl of the property pages at the file position of a document position.
BrmResult DWordModel::ReadGrpprlAt(DPx* pages, uint32_t cp, uint8_t* grpprl, uint32_t capacity, uint32_t* length) {
  uint32_t fc = 0;
  BrmResult rc = FilePositionOf(cp, &fc);
  return rc == NO_ERROR ? pages->GetGrpprlByOffset(fc, nullptr, length, grpprl, capacity) : rc;
}

BrmResult DWordModel::CheckParaMerge(const DSelection& range, DDataChangeMessage* message) {
  (void)message;
  uint32_t firstEnd = 0, secondEnd = 0;
  BrmResult rc = paragraphCache->GetRangeByOffset(range.start, nullptr, &firstEnd, nullptr);
  if (rc == NO_ERROR) rc = paragraphCache->GetRangeByOffset(range.end, nullptr, &secondEnd, nullptr);
  if (rc != NO_ERROR || firstEnd == secondEnd || firstEnd == 0 || secondEnd == 0) return rc;
  uint8_t scratch[2 * DPx::kGrpprlBufferSize];
  uint8_t* first = scratch;
  uint8_t* second = scratch + DPx::kGrpprlBufferSize;
  uint32_t firstLength = 0, secondLength = 0;
  rc = ReadGrpprlAt(paragraphPages, firstEnd - 1, first, DPx::kGrpprlBufferSize, &firstLength);
  if (rc == NO_ERROR) rc = ReadGrpprlAt(paragraphPages, secondEnd - 1, second, DPx::kGrpprlBufferSize, &secondLength);
  if (rc != NO_ERROR) return rc;
  bool differ = !SameBytes(first, firstLength, second, secondLength);
  if (!differ) {
    rc = ReadGrpprlAt(characterPages, firstEnd - 1, first, kCharacterGrpprlSize, &firstLength);
    if (rc == NO_ERROR) rc = ReadGrpprlAt(characterPages, secondEnd - 1, second, kCharacterGrpprlSize, &secondLength);
    if (rc != NO_ERROR) return rc;
    differ = !SameBytes(first, firstLength, second, secondLength);
  }
  if (differ) {
    SetRedrawRangeUpParagraphExtension(true);
    SetRedrawRangeDownParagraphExtension(true);
  }
  return NO_ERROR;
}

BrmResult DWordModel::CheckParaMergeExceptionRule(const DSelection& range, ParagraphMergeRule* rule) {
  *rule = ParagraphMergeRule();
  uint32_t firstStart = 0, firstEnd = 0, secondEnd = 0;
  LvcEntry firstEntry, secondEntry;
  BrmResult rc = paragraphCache->GetRangeByOffset(range.start, &firstStart, &firstEnd, &firstEntry);
  if (rc == NO_ERROR) rc = paragraphCache->GetRangeByOffset(range.end, nullptr, &secondEnd, &secondEntry);
  // A selection reaching the last paragraph's end has no later paragraph to merge with.
  if (rc == wdmErrEntryIndexOutOfRange || rc == wdmErrOffsetOutsideDomain) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  if (range.start == firstStart || firstEntry.depth != secondEntry.depth || firstEnd - firstStart <= 1 ||
      firstEnd == secondEnd || range.end < firstEnd)
    return NO_ERROR;
  // The stored properties only: the cell flags do not depend on the neighbours as automatic spacing does.
  wdSmallPAP first, second;
  uint32_t paragraphStart = 0, paragraphEnd = 0;
  rc = ReadParagraphFormat(secondEnd - 1, &paragraphStart, &paragraphEnd, &second);
  if (rc == NO_ERROR) rc = ReadParagraphFormat(firstEnd - 1, &paragraphStart, &paragraphEnd, &first);
  uint32_t length = 0;
  rule->grpprl.assign(DPx::kGrpprlBufferSize, 0);
  if (rc == NO_ERROR) rc = ReadGrpprlAt(paragraphPages, firstEnd - 1, rule->grpprl.data(), DPx::kGrpprlBufferSize, &length);
  unsigned kept = length;
  if (rc == NO_ERROR && second.fInnerTableCell != 0) {
    const uint8_t on = 1;
    rc = ReplaceSprm(kSprmInnerTableCell, &on, 1, rule->grpprl.data(), &kept, DPx::kGrpprlBufferSize, true);
  }
  rule->firstEndsInnerCell = first.fInnerTableCell != 0;
  if (rc == NO_ERROR && secondEntry.depth != 0) {
    char depth[4];
    put_le32(static_cast<int>(secondEntry.depth), depth);
    rc = ReplaceSprm(kSprmTableDepth, reinterpret_cast<const uint8_t*>(depth), 4, rule->grpprl.data(), &kept,
                     DPx::kGrpprlBufferSize, true);
  }
  if (rc != NO_ERROR) return rc;
  rule->grpprl.resize(kept);
  rule->applies = kept > 0;
  return NO_ERROR;
}

BrmResult DWordModel::ApplyParaMergeExceptionRule(unsigned cp, int textboxId, const ParagraphMergeRule& rule,
                                                  bool* applied) {
  *applied = false;
  uint32_t start = 0, end = 0;
  BrmResult rc = paragraphCache->GetRangeByOffset(cp, &start, &end, nullptr);
  if (rc != NO_ERROR) return rc;
  std::vector<uint8_t> grpprl(rule.grpprl);
  bool endsCell = true;
  if (rule.firstEndsInnerCell) rc = MarkEndsInnerCell(end - 1, &endsCell);
  if (rc != NO_ERROR) return rc;
  // A first paragraph that ended a nested cell must not make the mark that stays end a cell its row
  // does not hold: the merged paragraph ends a nested cell only when that mark did.
  unsigned length = static_cast<unsigned>(grpprl.size());
  if (!endsCell) rc = RemoveSprm(kSprmInnerTableCell, grpprl.data(), &length, true, true);
  if (rc != NO_ERROR) return rc;
  return ApplyPapxGrpprlAsLinkedChange(textboxId, start, end, grpprl.data(), length, applied);
}

// Whether the stored properties of the paragraph mark at cp set the inner-cell flag.
BrmResult DWordModel::MarkEndsInnerCell(unsigned cp, bool* endsCell) {
  *endsCell = false;
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  uint32_t length = 0;
  unsigned position = kSprmNotFound, operandLength = 0;
  BrmResult rc = ReadGrpprlAt(paragraphPages, cp, grpprl, sizeof grpprl, &length);
  if (rc == NO_ERROR) rc = FindSprm(kSprmInnerTableCell, grpprl, length, true, &position, &operandLength);
  if (rc != NO_ERROR) return rc;
  *endsCell = position != kSprmNotFound && position + 2 < length && grpprl[position + 2] != 0;
  return NO_ERROR;
}

BrmResult DWordModel::ApplyPapxGrpprlAsLinkedChange(int textboxId, unsigned start, unsigned end,
                                                    const uint8_t* grpprl, uint32_t length, bool* applied) {
  *applied = false;
  if (end <= start) return generalErrInvalidParameter;
  uint8_t old[DPx::kGrpprlBufferSize];
  uint32_t oldLength = 0;
  uint32_t fc = 0;
  BrmResult rc = FilePositionOf(end - 1, &fc);
  if (rc == NO_ERROR) rc = paragraphPages->GetGrpprlByOffset(fc, nullptr, &oldLength, old, sizeof old);
  if (rc != NO_ERROR || SameBytes(old, oldLength, grpprl, length)) return rc;
  rc = LinkChange(kChangeFormat);
  if (rc != NO_ERROR) return rc;
  GetChangeLog()->FormatText(textboxId, start, end);
  for (bool done = false; !done && rc == NO_ERROR;)
    rc = paragraphPages->FormatParagraph(fc, grpprl, length, old, oldLength, &done);
  if (rc == NO_ERROR) rc = RegenerateLvcEntry(end - 1);
  *applied = rc == NO_ERROR;
  return rc;
}

// The paragraph's cache entry again from its properties; the list-start flag stays as it was.
BrmResult DWordModel::RegenerateLvcEntry(uint32_t cp) {
  ClearDataCaches(0x8);
  uint32_t index = 0;
  BrmResult rc = paragraphCache->GetRangeIndex(cp, &index);
  wdSmallPAP pap;
  if (rc == NO_ERROR) rc = GetParagraphFormat(cp, nullptr, nullptr, &pap);
  if (rc != NO_ERROR) return rc;
  const LvcEntry old = paragraphCache->Entry(index);
  std::vector<DLvc::ListStart> starts;
  LvcEntry entry;
  rc = GenerateLvcEntryFromPap(pap, &starts, index, &entry);
  if (rc != NO_ERROR) return rc;
  // A paragraph that stays in its list keeps its flag; one that enters a list starts it when no
  // earlier paragraph belongs to that list (the cache then passes the flag on from a later one).
  bool listStart = old.InList() && old.Has(LvcEntry::kListStart) && entry.lsid == old.lsid;
  if (entry.InList() && !(old.InList() && entry.lsid == old.lsid)) {
    uint32_t earlier = DLvc::kNone;
    if (index > 0) rc = paragraphCache->SearchBackwardForListStart(entry.lsid, index - 1, false, &earlier);
    if (rc != NO_ERROR) return rc;
    listStart = earlier == DLvc::kNone;
  }
  entry.Set(LvcEntry::kListStart, listStart);
  entry.Set(LvcEntry::kCellEnd, old.Has(LvcEntry::kCellEnd));
  if (entry == old) return NO_ERROR;
  return paragraphCache->EditRangeData(index, DLvc::kAnyRange, &entry, true);
}

BrmResult DWordModel::CheckAutoNumberFormatInsertion(unsigned cp, unsigned count, DDataChangeMessage* message) {
  if ((message->GetFlags() & DDataChangeMessage::kExtendToParagraphStart) != 0) return NO_ERROR;
  uint32_t end = 0;
  LvcEntry entry;
  BrmResult rc = paragraphCache->GetRangeByOffset(cp, nullptr, &end, &entry);
  if (rc != NO_ERROR || !entry.InList() || cp + count < end) return rc;
  uint32_t laterEnd = 0;
  rc = paragraphCache->GetRangeByOffset(cp + count, nullptr, &laterEnd, nullptr);
  if (rc != NO_ERROR || laterEnd == 0 || end == 0) return rc == wdmErrEntryIndexOutOfRange ? NO_ERROR : rc;
  uint8_t scratch[2 * kCharacterGrpprlSize];
  uint32_t firstLength = 0, secondLength = 0;
  rc = ReadGrpprlAt(characterPages, end - 1, scratch, kCharacterGrpprlSize, &firstLength);
  if (rc == NO_ERROR)
    rc = ReadGrpprlAt(characterPages, laterEnd - 1, scratch + kCharacterGrpprlSize, kCharacterGrpprlSize, &secondLength);
  if (rc == NO_ERROR && !SameBytes(scratch, firstLength, scratch + kCharacterGrpprlSize, secondLength))
    SetRedrawRangeUpParagraphExtension(true);
  return rc;
}

}  // namespace lettrino
