// Resolving a style through its w:basedOn chain, the ten-entry cache of resolved chains, and the
// follow style.
#include <algorithm>
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/PartPropertyReads.h"
#include "lettrino-engine/docx-parts/StylesPartText.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

// An istd beyond the known styles changes nothing and still counts as success. Otherwise the
// resolved chain comes from the cache or is parsed into it, and the two "used" masks tell which
// fields the chain really set, so that the others in the caller's structures stay as they are.
// Either output may be null.
BrmResult DXmlStylesPart::ApplyStyle(unsigned istd, wdSmallPAP* pap, wdSmallCHP* chp) {
  if (istd >= positions.size()) return NO_ERROR;
  const CacheEntry* entry = nullptr;
  for (unsigned i = 0; i < cacheCount && entry == nullptr; ++i)
    if (cache[i].istd == istd) entry = &cache[i];
  if (entry == nullptr) {
    // The entry is built outside the cache, so a chain that fails to parse leaves the cached
    // entries untouched.
    CacheEntry fresh;
    fresh.pap = EmptyPapMask();
    fresh.papUsed = EmptyPapMask();
    fresh.chp = EmptyChpMask();
    fresh.chpUsed = EmptyChpMask();
    // Both halves are resolved even if the caller wants just one, because the cached entry must
    // also serve a later call that asks for the other.
    BrmResult result = ParseStyleChain(istd, &fresh.pap, &fresh.papUsed, &fresh.chp, &fresh.chpUsed);
    if (result != NO_ERROR) return result;
    fresh.istd = istd;
    // Shifting towards the end needs move_backward, as the two ranges overlap. Entries 7, 4, 2
    // become 9, 7, 4, 2 when style 9 is loaded; once the cache is full, the last one drops out. A
    // hit does not move its entry, so the order is that of loading, not of use.
    std::move_backward(cache, cache + kCacheSize - 1, cache + kCacheSize);
    cache[0] = fresh;
    cacheCount = std::min(cacheCount + 1, kCacheSize);
    entry = &cache[0];
  }
  if (pap != nullptr) ApplyUsedParagraphProperties(pap, entry->pap, entry->papUsed);
  if (chp != nullptr) ApplyUsedCharacterProperties(chp, entry->chp, entry->chpUsed);
  return NO_ERROR;
}

// Works in two passes: the first collects istds by following w:basedOn, the second reads the
// properties in reverse. If 7 is based on 3 and 3 on 0, the chain is 7, 3, 0 and the styles are
// read as 0, 3, 7.
BrmResult DXmlStylesPart::ParseStyleChain(unsigned istd, wdSmallPAP* pap, wdSmallPAP* papUsed, wdSmallCHP* chp,
                                          wdSmallCHP* chpUsed) {
  if (pap == nullptr || papUsed == nullptr || chp == nullptr || chpUsed == nullptr) return generalErrInvalidParameter;
  if (istd >= positions.size()) return NO_ERROR;
  // The chain from the style to its root; it ends at a style already in it (a style based on itself,
  // a loop, an unknown id that maps to style 0 from within style 0) and at a fixed depth.
  unsigned chain[kMaxChainDepth];
  unsigned depth = 0;
  for (unsigned current = istd; depth < kMaxChainDepth;) {
    // If 5 is based on 8 and 8 on 5, the second 5 is found here and the chain stays 5, 8, so each
    // style is applied once.
    if (std::find(chain, chain + depth, current) != chain + depth) break;
    chain[depth++] = current;
    bool hasBase = false;
    // The same variable is input and output. That works because the istd is passed by value, and
    // it keeps its old value when no base is found.
    BrmResult result = ReadBasedOn(current, &current, &hasBase);
    if (result != NO_ERROR) return result;
    // A base index outside positions ends the chain quietly, and the styles collected so far still
    // apply.
    if (!hasBase || current >= positions.size()) break;
  }
  // The root first, so that every derived style overrides its base.
  while (depth > 0) {
    BrmResult result = ReadStyleProperties(chain[--depth], pap, papUsed, chp, chpUsed);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Looks only at the direct children of w:style and takes the first w:basedOn; later ones are
// ignored while the loop runs on to the end tag. *base is written only when *hasBase becomes true.
BrmResult DXmlStylesPart::ReadBasedOn(unsigned istd, unsigned* base, bool* hasBase) {
  *hasBase = false;
  BrmResult result = ReadAt(positions[istd]);
  DXMLTokenizerItem item{};
  if (result == NO_ERROR) result = NextItem(&item);
  if (result != NO_ERROR) return result;
  // A stored position has to point at the start tag of a style. Anything else means that positions
  // and text no longer agree, so it is an error.
  if (!IsXmlTag(item, xmlItemStartTag, "w:style")) return generalErrUnknownError;
  for (;;) {
    result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:style")) return NO_ERROR;
    // A child with content is skipped whole, which keeps the loop at the level directly below
    // w:style, so that nothing nested can be taken for the style's own element.
    if (item.type == xmlItemStartTag) {
      unsigned start = 0, end = 0;
      result = PartTokenizerResult(tokenizer.SkipElement(&start, &end));
      if (result != NO_ERROR) return result;
    } else if (IsXmlTag(item, xmlItemEmptyElementTag, "w:basedOn") && !*hasBase) {
      std::string id;
      PartAttribute(item, "w:val", &id);
      *base = GetIndexFromId(id.data(), id.size());
      *hasBase = true;
    }
  }
}

// Adds one style's own properties to what its bases have already left in the four structures, so
// the result depends on the order in which ParseStyleChain calls it.
BrmResult DXmlStylesPart::ReadStyleProperties(unsigned istd, wdSmallPAP* pap, wdSmallPAP* papUsed, wdSmallCHP* chp,
                                              wdSmallCHP* chpUsed) {
  BrmResult result = ReadAt(positions[istd]);
  DXMLTokenizerItem item{};
  if (result == NO_ERROR) result = NextItem(&item);
  if (result != NO_ERROR) return result;
  if (!IsXmlTag(item, xmlItemStartTag, "w:style")) return generalErrUnknownError;
  for (;;) {
    result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:style")) return NO_ERROR;
    // An empty w:pPr or w:rPr has nothing to apply, so only start tags matter here.
    if (item.type != xmlItemStartTag) continue;
    if (std::strcmp(item.text, "w:pPr") == 0) {
      // The reader shares this tokenizer and has to leave it behind the end of w:pPr, since the
      // loop carries on from there.
      result = ReadPartParagraphProperties(&tokenizer, this, fonts, pap, papUsed);
    } else if (std::strcmp(item.text, "w:rPr") == 0) {
      result = ReadPartRunProperties(&tokenizer, this, fonts, chp, chpUsed);
    } else {
      unsigned start = 0, end = 0;
      // Skipping the whole element matters for table styles: a w:tblStylePr can hold its own w:pPr
      // and w:rPr, which must not be applied as those of the style.
      result = PartTokenizerResult(tokenizer.SkipElement(&start, &end));
    }
    if (result != NO_ERROR) return result;
  }
}

// The result is preset to the style itself, so a style without w:next, like an istd outside the
// part, is followed by itself. For the built-in Heading1 the w:next element names Normal, and the
// istd of Normal comes back.
BrmResult DXmlStylesPart::GetFollowStyle(unsigned short istd, unsigned* out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = istd;
  if (istd >= positions.size()) return NO_ERROR;
  BrmResult result = ReadAt(positions[istd]);
  DXMLTokenizerItem item{};
  if (result == NO_ERROR) result = NextItem(&item);
  if (result != NO_ERROR) return result;
  if (!IsXmlTag(item, xmlItemStartTag, "w:style")) return generalErrUnknownError;
  for (;;) {
    result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:style")) return NO_ERROR;
    if (item.type == xmlItemStartTag) {
      unsigned start = 0, end = 0;
      result = PartTokenizerResult(tokenizer.SkipElement(&start, &end));
      if (result != NO_ERROR) return result;
    } else if (IsXmlTag(item, xmlItemEmptyElementTag, "w:next") && item.attributeCount > 0) {
      // The id is read whole, however long: an id longer than any stored one is simply unknown.
      const DXMLTokenizerAttribute& value = item.attributes[0];
      *out = GetIndexFromId(value.value, value.valueLength);
      return NO_ERROR;
    }
  }
}

}  // namespace lettrino
