// The list data of a paragraph's entry in the paragraph-level cache: which list the paragraph belongs
// to and whether it is the first of that list. The scan of a story fills it in; a paragraph whose
// properties changed has it built again from what is written, so that its numbering follows at once.
// A paragraph holding only a section break stays out of lists.
#include <algorithm>

#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"

namespace lettrino {

void DXmlDomainPart::TakeListFields(const wdSmallPAP& pap, const wdSmallPAP& mask, LvcEntry* entry) {
  wdSmallPAP styled;
  // A style that cannot be read gives no list.
  const bool fromStyle = (mask.ilfo == 0 || mask.ilvl == 0) && styles != nullptr &&
                         ConstructStyledParaFormat(pap, mask, &styled) == NO_ERROR;
  const uint16_t list = mask.ilfo != 0 ? pap.ilfo : fromStyle ? styled.ilfo : entry->lfo;
  const uint32_t level = mask.ilvl != 0 ? pap.ilvl : fromStyle ? styled.ilvl : entry->Level();
  entry->lfo = list;
  entry->SetLevel(static_cast<uint8_t>(std::min<uint32_t>(level, LvcEntry::kMaxLevel)));
}

void DXmlDomainPart::LeaveSectionBreakOutOfLists(LvcEntry* entry) {
  entry->lfo = 0;
  entry->SetLevel(0);
}

BrmResult DXmlDomainPart::IsSectionBreakOnly(uint32_t index, bool* only) {
  *only = false;
  uint32_t first = 0, end = 0;
  BrmResult result = lvc->GetRangeByIndex(index, &first, &end, nullptr);
  if (result != NO_ERROR || end != first + 1) return result;
  uint32_t offset = 0, length = 0;
  result = FindSectPr(first, &offset, &length);
  *only = result == NO_ERROR && length > 0;
  return result;
}

BrmResult DXmlDomainPart::NameEntryList(DLvc* cache, uint32_t before, const std::vector<LvcEntry>& pending,
                                        LvcEntry* entry) const {
  if (entry == nullptr) return generalErrNULLPointer;
  entry->lsid = 0;
  entry->Set(LvcEntry::kListStart, false);
  if (!entry->InList() || numbers == nullptr) return NO_ERROR;
  uint32_t lsid = 0;
  // A list override the numbering part lacks (a damaged package) keeps the paragraph out of lists: it
  // takes no number, and the story still opens.
  if (numbers->GetLstIDFromLfoID(entry->lfo, &lsid) != NO_ERROR) {
    entry->lfo = 0;
    entry->SetLevel(0);
    return NO_ERROR;
  }
  entry->lsid = lsid;
  for (auto earlier = pending.rbegin(); earlier != pending.rend(); ++earlier)
    if (earlier->InList() && earlier->lsid == lsid) return NO_ERROR;
  uint32_t found = DLvc::kNone;
  if (cache != nullptr && before > 0) {
    const BrmResult result = cache->SearchBackwardForListStart(lsid, before - 1, false, &found);
    if (result != NO_ERROR) return result;
  }
  entry->Set(LvcEntry::kListStart, found == DLvc::kNone);
  return NO_ERROR;
}

BrmResult DXmlDomainPart::RegenerateListEntry(uint32_t cp, bool afterShift, bool* changed) {
  if (changed != nullptr) *changed = false;
  if (lvc == nullptr) return generalErrNotInitialized;
  uint32_t index = 0;
  BrmResult result = lvc->GetRangeIndex(cp, &index);
  if (result != NO_ERROR) return result;
  const LvcEntry old = lvc->Entry(index);
  if (old.Has(LvcEntry::kRowEnd)) return NO_ERROR;
  wdSmallPAP pap, mask;
  result = GetParagraphProperties(cp, &pap, &mask, nullptr, nullptr, nullptr, nullptr);
  if (result != NO_ERROR) return result;
  LvcEntry entry = old;
  entry.lfo = 0;
  entry.SetLevel(0);
  TakeListFields(pap, mask, &entry);
  bool sectionOnly = false;
  if (entry.InList()) result = IsSectionBreakOnly(index, &sectionOnly);
  if (result != NO_ERROR) return result;
  if (sectionOnly) LeaveSectionBreakOutOfLists(&entry);
  result = NameEntryList(lvc, index, {}, &entry);
  if (result != NO_ERROR || entry == old) return result;
  result = lvc->EditRangeData(index, DLvc::kAnyRange, &entry, afterShift);
  if (result == NO_ERROR && changed != nullptr) *changed = true;
  return result;
}

}  // namespace lettrino
