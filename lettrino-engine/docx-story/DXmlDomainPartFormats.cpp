// The final character and paragraph formats of a story part: answered from the part's two format
// caches, otherwise by re-reading the one paragraph that holds the CP and laying its properties over
// the styles part's cascade.
#include <algorithm>

#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "package/xmlpart/DXmlByteCache.h"

namespace lettrino {

namespace domain_formats {

// Works out the final character, paragraph and section formats at a CP, and from them whether the
// text there is shown. Newly built formats enter small arrays at the front and push the oldest
// slot out. On a miss GetCharacterFormat scans the paragraph and looks in the cache again, while
// GetParagraphFormat collects direct properties with their masks and lays them over defaults,
// style and list. GetDisplayableRange starts from the character format's range and narrows it by
// fields and deletions. The final formats cannot be had until SetFormatSources has supplied a
// styles part, and a cache miss moves the part's tokenizer.
constexpr unsigned kNoStyle = 0x7FFF;

// A plex that is absent counts as having no point. The index is meaningful only when the answer is
// true.
bool PointAt(const DPointPlex* plex, uint32_t cp, uint32_t* index) {
  bool found = false;
  return plex != nullptr && plex->GetPointIndex(cp, &found, index) == NO_ERROR && found;
}

// Accepts empty elements too, so callers that go on to read the content also check for a start
// tag.
bool Named(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && XmlItemIs(item, name);
}

}  // namespace domain_formats

using namespace domain_formats;

void DXmlDomainPart::SetFormatSources(DXmlStylesPart* stylesPart, DXmlNumbersPart* numbersPart) {
  styles = stylesPart;
  numbers = numbersPart;
  // Cached formats were built from the former styles and lists, so both caches are emptied with
  // the parts they came from.
  charFormatCount = 0;
  paraFormatCount = 0;
  formatResume.valid = false;
}

bool DXmlDomainPart::FindCachedParaFormat(uint32_t cp, uint32_t* index) const {
  for (uint32_t i = 0; i < paraFormatCount; ++i) {
    // Entries match the exact CP they were asked for, so two CPs of one paragraph take two slots.
    if (paraFormats[i].cp != cp) continue;
    if (index != nullptr) *index = i;
    return true;
  }
  if (index != nullptr) *index = kNotCached;
  return false;
}

bool DXmlDomainPart::FindCachedCharFormat(uint32_t cp, uint32_t* index) const {
  for (uint32_t i = 0; i < charFormatCount; ++i) {
    // The range is half open: an entry from 10 to 15 answers for 10 through 14.
    if (charFormats[i].first > cp || cp >= charFormats[i].end) continue;
    if (index != nullptr) *index = i;
    return true;
  }
  if (index != nullptr) *index = kNotCached;
  return false;
}

// Moves the entry to the front, so the formats in use are the last to be pushed out: touching
// index 2 of A B C D gives C A B D. The entry is copied first because the shift overwrites its
// slot.
void DXmlDomainPart::TouchCachedCharFormat(uint32_t index) {
  if (index >= charFormatCount) return;
  const CharFormatEntry touched = charFormats[index];
  std::copy_backward(charFormats, charFormats + index, charFormats + index + 1);
  charFormats[0] = touched;
}

void DXmlDomainPart::CacheCharFormat(uint32_t first, uint32_t end, const wdSmallCHP& chp) {
  // Shifts every slot back by one, dropping the last. The ranges overlap, so the copy has to run
  // from the back.
  std::copy_backward(charFormats, charFormats + kCharFormatSlots - 1, charFormats + kCharFormatSlots);
  charFormats[0].first = first;
  charFormats[0].end = end;
  charFormats[0].chp = chp;
  charFormatCount = std::min(charFormatCount + 1, kCharFormatSlots);
}

// Hits do not reorder this cache, so entries leave in the order they came in.
void DXmlDomainPart::CacheParaFormat(uint32_t cp, const wdSmallPAP& pap) {
  std::copy_backward(paraFormats, paraFormats + kParaFormatSlots - 1, paraFormats + kParaFormatSlots);
  paraFormats[0].cp = cp;
  paraFormats[0].pap = pap;
  paraFormatCount = std::min(paraFormatCount + 1, kParaFormatSlots);
}

// A row end mark has no run of its own: the document's default run format, deleted when the row is a
// tracked deletion and hidden when the row is. The tokenizer stands after the row's w:tr start tag.
BrmResult DXmlDomainPart::RowEndMarkFormat(wdSmallCHP* chp) {
  *chp = styles->GetDefaultCharacterProperties();
  DXMLTokenizerItem item;
  for (;;) {
    BrmResult result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    // The row's properties stand before its cells, so the first cell or the end of the row means
    // there are none.
    if ((item.type == xmlItemEndTag && XmlItemIs(item, "w:tr")) || Named(item, "w:tc")) return NO_ERROR;
    if (item.type != xmlItemStartTag) continue;
    if (!XmlItemIs(item, "w:trPr")) {
      // Exceptions to the table's properties and wrappers of cells: not the row's properties.
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
      if (result != NO_ERROR) return result;
      continue;
    }
    bool deleted = false, hidden = false;
    // The flags are applied even if parsing fails, but the caller then discards the format.
    result = ParseRowProperties(nullptr, nullptr, &deleted, &hidden);
    if (deleted) chp->flags |= kChpRMarkDel;
    if (hidden) chp->flags |= kChpVanish;
    return result;
  }
}

BrmResult DXmlDomainPart::GetCharacterFormat(uint32_t cp, DFld* fields, uint32_t* first, uint32_t* end,
                                             wdSmallCHP* chp) {
  if (styles == nullptr || lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  if (!FindCachedCharFormat(cp, &index)) {
    uint32_t paragraph = 0, paraFirst = 0, paraEnd = 0;
    LvcEntry entry;
    BrmResult result = lvc->GetRangeIndex(cp, &paragraph);
    if (result == NO_ERROR) result = lvc->GetRangeByIndex(paragraph, &paraFirst, &paraEnd, &entry);
    if (result != NO_ERROR) return result;
    if (entry.Has(LvcEntry::kRowEnd)) {
      uint32_t offset = 0;
      // For a row end, the byte cache entry is expected to lead to the row's w:tr; the tag check
      // below rejects anything else.
      result = byteCache->GetEntry(paragraph, &offset);
      if (result == NO_ERROR) result = Restart(offset);
      DXMLTokenizerItem item;
      if (result == NO_ERROR) result = ReadItem(&item);
      if (result != NO_ERROR) return result;
      if (!Named(item, "w:tr") || item.type != xmlItemStartTag) return wdmErrFilePositionError;
      wdSmallCHP rowMark;
      result = RowEndMarkFormat(&rowMark);
      if (result != NO_ERROR) return result;
      // The format of a row end mark covers that one character and is not put in the cache.
      if (first != nullptr) *first = cp;
      if (end != nullptr) *end = cp + 1;
      if (chp != nullptr) *chp = rowMark;
      return NO_ERROR;
    }
    // Has the scan cache the run formats it meets, which is why the same lookup is repeated
    // afterwards.
    result = ScanStoredParagraph(paragraph, paraFirst, paraEnd, cp, kCacheFormats, nullptr);
    if (result != NO_ERROR) return result;
    if (!FindCachedCharFormat(cp, &index)) {
      // Characters outside any run: the field characters of hyperlinks and simple fields.
      const uint32_t storyCp = cp - (domains != nullptr ? domains->StoryStart(StoryOf(cp)) : 0);
      // Field points count from the start of their story, cp over the whole document: in a story
      // starting at 100, cp 104 is looked up as 4. A CP that is neither in a run nor a field point
      // is a position error.
      bool found = false;
      uint32_t point = 0;
      if (fields == nullptr || fields->GetPointIndex(storyCp, &found, &point) != NO_ERROR || !found)
        return wdmErrFilePositionError;
      if (first != nullptr) *first = cp;
      if (end != nullptr) *end = cp + 1;
      if (chp != nullptr) *chp = styles->GetDefaultCharacterProperties();
      return NO_ERROR;
    }
  }
  // After this the entry sits in slot 0, so index must not be used to read it.
  TouchCachedCharFormat(index);
  if (first != nullptr) *first = charFormats[0].first;
  if (end != nullptr) *end = charFormats[0].end;
  if (chp != nullptr) *chp = charFormats[0].chp;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::GetParagraphProperties(uint32_t cp, wdSmallPAP* pap, wdSmallPAP* papMask,
                                                 wdSmallCHP* markChp, wdSmallCHP* markMask, wdSmallSEP* sep,
                                                 wdSmallSEP* sepMask) {
  // Each requested output is reset before reading, so a paragraph without properties comes back as
  // default values with an empty mask.
  if (pap != nullptr) *pap = wdSmallPAP();
  if (papMask != nullptr) *papMask = EmptyPapMask();
  if (markChp != nullptr) *markChp = wdSmallCHP();
  if (markMask != nullptr) *markMask = EmptyChpMask();
  if (sep != nullptr) *sep = wdSmallSEP();
  if (sepMask != nullptr) *sepMask = EmptySepMask();
  uint32_t offset = 0;
  BrmResult result = GetParagraphByteOffset(cp, &offset);
  if (result == NO_ERROR) result = Restart(offset);
  DXMLTokenizerItem item;
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  // A row end mark, or an empty paragraph, has no properties of its own.
  if (item.type != xmlItemStartTag || !XmlItemIs(item, "w:p")) return NO_ERROR;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    // An empty w:pPr does not match and reading goes on to the first run or the paragraph's end.
    if (Named(item, "w:pPr") && item.type == xmlItemStartTag)
      return ParseParagraphProperties(&tokenizer, styles, fontLookup.Get(), pap, papMask, markChp, markMask, sep, sepMask,
                                      nullptr, nullptr);
    if (Named(item, "w:r") || (item.type == xmlItemEndTag && XmlItemIs(item, "w:p"))) return NO_ERROR;
  }
}

BrmResult DXmlDomainPart::ConstructStyledParaFormat(const wdSmallPAP& pap, const wdSmallPAP& mask, wdSmallPAP* styled) {
  if (styles == nullptr || styled == nullptr) return generalErrInvalidParameter;
  *styled = styles->GetDefaultParagraphProperties();
  // Without a style of its own the paragraph takes the default paragraph style.
  const unsigned style = mask.istd != 0 ? static_cast<uint16_t>(pap.istd) : styles->GetDefaultParagraphStyle();
  // The value kNoStyle stands for no style at all, leaving just the document defaults.
  return style != kNoStyle ? styles->ApplyStyle(style, styled, nullptr) : NO_ERROR;
}

// Layers go on from weakest to strongest: defaults, style, list level, then the paragraph's own
// properties.
BrmResult DXmlDomainPart::ConstructFinalParaFormat(const wdSmallPAP& pap, const wdSmallPAP& mask, wdSmallPAP* final) {
  BrmResult result = ConstructStyledParaFormat(pap, mask, final);
  if (result != NO_ERROR) return result;
  // The mask decides, not the value: a paragraph that sets list 0 leaves the list its style names,
  // while one that sets nothing inherits it.
  const uint16_t list = mask.ilfo != 0 ? pap.ilfo : final->ilfo;
  const uint8_t level = mask.ilvl != 0 ? pap.ilvl : final->ilvl;
  // A list the numbering part does not define (a damaged package) leaves the paragraph out of lists.
  const bool defined = list == 0 || numbers == nullptr || numbers->GetLstIDFromLfoID(list, nullptr) == NO_ERROR;
  if (list != 0 && numbers != nullptr && defined) result = numbers->ApplyNumberParaFormat(list, level, final);
  if (result != NO_ERROR) return result;
  ApplyUsedParagraphProperties(final, pap, mask);
  // This has to follow the direct properties, which could otherwise put the undefined list number
  // back.
  if (!defined) {
    final->ilfo = 0;
    final->ilvl = 0;
  }
  return NO_ERROR;
}

BrmResult DXmlDomainPart::ConstructFinalSectionFormat(const wdSmallSEP& sep, const wdSmallSEP& mask,
                                                      wdSmallSEP* final) {
  if (styles == nullptr || final == nullptr) return generalErrInvalidParameter;
  *final = styles->GetDefaultSectionProperties();
  // Only these two values are taken from the section; the rest stay at the defaults.
  if (mask.xaPage != 0) final->xaPage = sep.xaPage;
  if (mask.yaPage != 0) final->yaPage = sep.yaPage;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::GetSectionProperties(uint32_t cp, wdSmallSEP* sep) {
  if (sep == nullptr || styles == nullptr) return generalErrInvalidParameter;
  wdSmallSEP values;
  wdSmallSEP mask;
  // Asks for the section part alone. If the paragraph carries no section properties, the mask
  // stays empty and the defaults are returned without an error.
  const BrmResult result = GetParagraphProperties(cp, nullptr, nullptr, nullptr, nullptr, &values, &mask);
  if (result != NO_ERROR) return result;
  return ConstructFinalSectionFormat(values, mask, sep);
}

BrmResult DXmlDomainPart::GetParagraphFormat(uint32_t cp, wdSmallPAP* pap) {
  if (pap == nullptr || styles == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  if (FindCachedParaFormat(cp, &index)) {
    *pap = paraFormats[index].pap;
    return NO_ERROR;
  }
  wdSmallPAP direct;
  wdSmallPAP mask;
  BrmResult result = GetParagraphProperties(cp, &direct, &mask, nullptr, nullptr, nullptr, nullptr);
  wdSmallPAP final;
  if (result == NO_ERROR) result = ConstructFinalParaFormat(direct, mask, &final);
  if (result != NO_ERROR) return result;
  // Reached only on success, so a failed read is tried again on the next call.
  CacheParaFormat(cp, final);
  *pap = final;
  return NO_ERROR;
}

// Reports whether cp is shown and the range around it for which that answer holds. The kind is a
// set of bits: 1 for a field mark or instruction, 2 for a field result, 4 for deleted text and 8
// for hidden text.
BrmResult DXmlDomainPart::GetDisplayableRange(uint32_t cp, DFld* fields, DAndRef* comments, DTrackChangePlex* deletions,
                                              bool ignoreDeletions, uint32_t* first, uint32_t* end, bool* displayable,
                                              uint32_t* kind) {
  uint32_t low = cp, high = cp + 1, kinds = 0;
  bool shown = true;
  wdSmallCHP chp;
  BrmResult result = LoadTextCache(cp, 1);
  if (result == NO_ERROR) result = GetCharacterFormat(cp, fields, &low, &high, &chp);
  if (result != NO_ERROR) {
    // On failure the text counts as shown with no kind, while first and end are left unwritten.
    if (displayable != nullptr) *displayable = true;
    if (kind != nullptr) *kind = 0;
    return result;
  }
  const uint32_t storyStart = domains != nullptr ? domains->StoryStart(StoryOf(cp)) : 0;
  const uint32_t storyCp = cp - storyStart;
  uint32_t index = 0;
  if (PointAt(fields, storyCp, &index)) {
    // A field mark stands alone and is not shown.
    low = cp;
    high = cp + 1;
    kinds = 1;
    shown = false;
  } else if (fields != nullptr) {
    bool found = false;
    uint32_t pointCp = 0;
    wdFLD mark;
    if (fields->FindNextPointBackward(storyCp, &found, &index) == NO_ERROR && found &&
        fields->GetPointByIndex(index, &pointCp, &mark) == NO_ERROR) {
      // The answer can change at every mark. With a run from 100 to 140 and marks at 105 and 120
      // in a story starting at 0, cp 110 gets the range 106 to 120.
      low = std::max(low, storyStart + pointCp + 1);
      const uint8_t value = mark.ch & DFld::kMarkBits;
      // The nearest mark before cp tells where it lies: after a separator it is in a result, after
      // a begin mark in an instruction. The end of a nested field leads back into the outer one,
      // which is treated as result text.
      if (value == DFld::kSeparatorMark || (value == DFld::kEndMark && (mark.flags & DFld::kNested) != 0)) {
        kinds = 2;
      } else if (value == DFld::kBeginMark) {
        kinds = 1;
        shown = false;
      }
    }
    if (fields->FindNextPointForward(storyCp, &found, &index) == NO_ERROR && found && index < fields->GetCount() &&
        fields->GetPointByIndex(index, &pointCp, nullptr) == NO_ERROR)
      high = std::min(high, storyStart + pointCp);
  }
  // A comment's reference character stays shown even when its run is hidden. The bit is added to
  // those already set, so a hidden instruction reports 9.
  if ((chp.flags & kChpVanish) != 0 && !PointAt(comments, cp, &index)) {
    kinds |= 8;
    shown = false;
  }
  // Deleted text: the tracked deletion holding cp (or the format's deletion mark, which row end marks
  // carry).
  bool deleted = (chp.flags & kChpRMarkDel) != 0;
  uint32_t range = 0, rangeFirst = 0, rangeEnd = 0;
  // Text already found not to be shown skips this step, so it does not get bit 4 and its range is
  // not narrowed by deletions.
  if (shown && !ignoreDeletions && deletions != nullptr && deletions->GetRangeIndex(cp, &range) == NO_ERROR &&
      deletions->GetRangeByIndex(range, &rangeFirst, &rangeEnd, nullptr) == NO_ERROR) {
    low = std::max(low, rangeFirst);
    high = std::min(high, rangeEnd);
    bool tracked = false;
    deleted = deleted || (deletions->IsTracked(range, &tracked) == NO_ERROR && tracked);
  }
  // With ignoreDeletions set, deleted text counts as ordinary shown text.
  if (shown && !ignoreDeletions && deleted) {
    kinds |= 4;
    shown = false;
  }
  if (first != nullptr) *first = low;
  if (end != nullptr) *end = high;
  if (displayable != nullptr) *displayable = shown;
  if (kind != nullptr) *kind = kinds;
  return NO_ERROR;
}

}  // namespace lettrino
