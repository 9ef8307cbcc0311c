// Resolving one level of one numbering instance: the abstract definition's w:lvl, a linked
// numbering style, the instance's level and start overrides; the ten most recent resolutions are
// cached.
#include <algorithm>
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/PartPropertyReads.h"
#include "lettrino-engine/docx-parts/StylesPartText.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "package/xml/ResolveEntity.h"

namespace lettrino {

namespace numbers_part_levels {

// Keeps the length within the uint16_t through which GetNumberDefinition reports it.
constexpr size_t kMaxLevelText = 0xFFFF;
constexpr char16_t kUnknownCharacter = u'_';

// present tells a missing attribute from a value of 0, so that an element without w:ilvl is not
// taken for level 0.
uint32_t LevelValue(const DXMLTokenizerItem& item, const char* name, bool* present) {
  return static_cast<uint32_t>(PartDecimalAttribute(item, name, present));
}

// The match is exact and case-sensitive. Any name not in the table, "decimal" included, gives 0.
uint8_t LevelFormatCode(const std::string& value) {
  static const struct {
    const char* name;
    uint8_t code;
  } kFormats[] = {{"upperRoman", 1}, {"lowerRoman", 2}, {"upperLetter", 3}, {"lowerLetter", 4},
                  {"ordinal", 5},    {"bullet", 23},    {"none", 255}};
  for (const auto& format : kFormats)
    if (value == format.name) return format.code;
  return 0;
}

}  // namespace numbers_part_levels

using namespace numbers_part_levels;

// Walks the bytes by lead byte and appends one unit per character or placeholder: "%1.%2)" becomes
// the units 0, ".", 1, ")".
BrmResult DXmlNumbersPart::DecodeLevelText(const char* value, size_t length, std::u16string* text) {
  text->clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(value);
  for (size_t i = 0; i < length && text->size() < kMaxLevelText;) {
    const unsigned char lead = bytes[i];
    if (lead == '&') {
      uint16_t unit = 0;
      const unsigned used = ResolveEntity(value + i, static_cast<unsigned>(length - i), &unit);
      text->push_back(unit);
      // Advances at least one byte, so the loop ends even if ResolveEntity consumes nothing.
      i += used > 0 ? used : 1;
    } else if (lead == '%') {
      // Only "%1" to "%9" are placeholders; any other "%" is text.
      if (i + 1 < length && bytes[i + 1] >= '1' && bytes[i + 1] <= '9') {
        text->push_back(static_cast<char16_t>(bytes[i + 1] - '1'));
        i += 2;
      } else {
        text->push_back(u'%');
        ++i;
      }
    } else if (lead < 0x80) {
      text->push_back(lead);
      ++i;
    } else if ((lead & 0xC0) == 0x80 || (lead & 0xFC) == 0xFC) {
      // Bytes 0x80 to 0xBF are continuations and 0xFC to 0xFF are not accepted as leads, so the
      // sequence length is unknown and decoding cannot go on.
      return kMalformedLevelText;
    } else if ((lead & 0xF8) == 0xF0 || (lead & 0xFC) == 0xF8) {
      // Characters that need four or five bytes do not fit one unit, so a single underscore stands
      // in for the whole sequence.
      text->push_back(kUnknownCharacter);
      i += (lead & 0xF8) == 0xF0 ? 4 : 5;
    } else {
      // need is the number of continuation bytes. For E2 80 A2 it is 2, and the code grows from
      // 0x2 through 0x80 to 0x2022, the bullet.
      const size_t need = (lead & 0xE0) == 0xC0 ? 1 : 2;
      if (i + need >= length) return kMalformedLevelText;  // the sequence would run past the value
      uint32_t code = need == 1 ? (lead & 0x1F) : (lead & 0x0F);
      for (size_t k = 1; k <= need; ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
      // For example, EF 82 B7 decodes to 0xF0B7 and is stored as 0xB7.
      if (code >= 0xF000 && code <= 0xF0FF) code &= 0xFF;  // symbol-font characters
      text->push_back(static_cast<char16_t>(code));
      i += need + 1;
    }
  }
  return NO_ERROR;
}

// Returns the stored entry for this list and level, or resolves it and puts it in front. A hit
// does not reorder the entries, so the one resolved longest ago is dropped first. A failed
// resolution stores nothing.
BrmResult DXmlNumbersPart::CacheListLevel(uint32_t numId, unsigned level, const CacheEntry** found) {
  for (unsigned i = 0; i < cacheCount; ++i) {
    if (cache[i].numId != numId || cache[i].level != level) continue;
    *found = &cache[i];
    return NO_ERROR;
  }
  CacheEntry fresh;
  BrmResult result = ParseList(numId, level, &fresh);
  // The second call starts from a blank entry, so levels and overrides then come from the linked
  // list alone. The link is followed just once, so styles that link to each other cannot cause a
  // loop.
  if (result == NO_ERROR && fresh.linkedStyle) result = ParseList(fresh.linkedNumId, level, &fresh);
  if (result != NO_ERROR) return result;
  // Stored under the requested numId even when the content came from a linked list, so the next
  // request for it hits.
  fresh.numId = numId;
  fresh.level = level;
  // Shifts every slot back by one, starting from the end because the ranges overlap. Entry
  // pointers handed out earlier now refer to different content.
  std::move_backward(cache, cache + kCacheSize - 1, cache + kCacheSize);
  cache[0] = std::move(fresh);
  cacheCount = std::min(cacheCount + 1, kCacheSize);
  *found = &cache[0];
  return NO_ERROR;
}

// Fills the entry in layers: defaults, then the abstract definition's level, then the instance's
// overrides. A level the definition lacks is no error; the entry simply keeps its defaults.
BrmResult DXmlNumbersPart::ParseList(uint32_t numId, unsigned level, CacheEntry* entry) {
  *entry = CacheEntry();
  // By default the limit is the level itself, and w:lvlRestart can only lower it.
  entry->lvlf.restartLimit = static_cast<uint8_t>(level);
  entry->pap = EmptyPapMask();
  entry->papUsed = EmptyPapMask();
  entry->chp = EmptyChpMask();
  entry->chpUsed = EmptyChpMask();
  unsigned index = 0;
  BrmResult result = FindList(numId, &index);
  if (result != NO_ERROR) return result;
  const LfoMap instance = instances[index];
  result = ReadAt(instance.abstractOffset);
  DXMLTokenizerItem item{};
  if (result == NO_ERROR) result = NextItem(&item);
  if (result != NO_ERROR) return result;
  // Offset 0 marks an instance whose definition was not found when the part was indexed.
  if (instance.abstractOffset == 0 || !IsXmlTag(item, xmlItemStartTag, "w:abstractNum")) return wdmErrCorruptedLVLFData;
  for (;;) {
    result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:abstractNum")) break;
    bool present = false;
    if (IsXmlTag(item, xmlItemStartTag, "w:lvl") && LevelValue(item, "w:ilvl", &present) == level && present) {
      result = ParseListLevel(level, entry);
    } else if (item.type == xmlItemStartTag) {
      result = SkipCurrent();
    } else if (IsXmlTag(item, xmlItemEmptyElementTag, "w:numStyleLink") && styles != nullptr) {
      // The linked style is applied to an empty record just to learn which list it names, in ilfo.
      // A style that names this same list is not treated as a link.
      std::string id;
      PartAttribute(item, "w:val", &id);
      wdSmallPAP pap = EmptyPapMask();
      result = styles->ApplyStyle(styles->GetIndexFromId(id.data(), id.size()), &pap, nullptr);
      // A style that names no list links to nothing: the definition's own levels stand.
      entry->linkedStyle = result == NO_ERROR && pap.ilfo != 0 && pap.ilfo != numId;
      entry->linkedNumId = pap.ilfo;
    }
    if (result != NO_ERROR) return result;
  }
  // CacheListLevel will parse the linked list into a blank entry, so overrides read here would be
  // lost.
  if (entry->linkedStyle) return NO_ERROR;
  return ReadNumOverrides(instance.numOffset, level, entry);
}

// Moves the tokenizer to the w:num element, so it must run after the abstract definition has been
// read to its end. An instance without overrides leaves the entry as it is.
BrmResult DXmlNumbersPart::ReadNumOverrides(uint32_t offset, unsigned level, CacheEntry* entry) {
  BrmResult result = ReadAt(offset);
  DXMLTokenizerItem item{};
  if (result == NO_ERROR) result = NextItem(&item);
  if (result != NO_ERROR) return result;
  if (!IsXmlTag(item, xmlItemStartTag, "w:num")) return wdmErrCorruptedLVLFData;
  for (;;) {
    result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:num")) return NO_ERROR;
    if (item.type != xmlItemStartTag) continue;
    bool present = false;
    if (IsXmlTag(item, xmlItemStartTag, "w:lvlOverride") && LevelValue(item, "w:ilvl", &present) == level && present) {
      result = ReadLevelOverride(level, entry);
    } else {
      result = SkipCurrent();
    }
    if (result != NO_ERROR) return result;
  }
}

// Applies one w:lvlOverride on top of the values already in the entry.
BrmResult DXmlNumbersPart::ReadLevelOverride(unsigned level, CacheEntry* entry) {
  DXMLTokenizerItem item{};
  for (;;) {
    BrmResult result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:lvlOverride")) return NO_ERROR;
    bool present = false;
    if (IsXmlTag(item, xmlItemStartTag, "w:lvl")) {
      // A w:lvl without w:ilvl is taken to belong to the level being overridden.
      const uint32_t ilvl = LevelValue(item, "w:ilvl", &present);
      if (present && ilvl != level) {
        result = SkipCurrent();
      } else {
        // The override's own w:start does not count: only w:startOverride sets the start.
        const int32_t start = entry->lvlf.startValue;
        // Elements missing from the override keep the definition's values. Saving the start around
        // this call also makes the order irrelevant: if w:startOverride has set 5 and a later
        // w:lvl says 3, the start stays 5.
        result = ParseListLevel(level, entry);
        entry->lvlf.startValue = start;
      }
    } else if (item.type == xmlItemStartTag) {
      result = SkipCurrent();
    } else if (IsXmlTag(item, xmlItemEmptyElementTag, "w:startOverride")) {
      entry->lvlf.startValue = static_cast<int32_t>(LevelValue(item, "w:val", &present));
      entry->startOverridden = 1;
    }
    if (result != NO_ERROR) return result;
  }
}

// Expects the tokenizer just behind a w:lvl start tag and leaves it behind the end tag, so callers
// can carry on with the next sibling. It serves both definitions and overrides, so it only changes
// what the element states.
BrmResult DXmlNumbersPart::ParseListLevel(unsigned level, CacheEntry* entry) {
  DXMLTokenizerItem item{};
  for (;;) {
    BrmResult result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:lvl")) return NO_ERROR;
    std::string value;
    bool present = false;
    if (item.type == xmlItemStartTag) {
      if (std::strcmp(item.text, "w:pPr") == 0) {
        // The reader shares this tokenizer and takes over the inside of w:pPr; the loop resumes
        // with whatever follows that element.
        result = ReadPartParagraphProperties(&tokenizer, styles, fonts, &entry->pap, &entry->papUsed);
      } else if (std::strcmp(item.text, "w:rPr") == 0) {
        result = ReadPartRunProperties(&tokenizer, styles, fonts, &entry->chp, &entry->chpUsed);
      } else {
        result = SkipCurrent();
      }
    } else if (item.type != xmlItemEmptyElementTag) {
      continue;
    } else if (std::strcmp(item.text, "w:start") == 0) {
      entry->lvlf.startValue = static_cast<int32_t>(LevelValue(item, "w:val", &present));
    } else if (std::strcmp(item.text, "w:numFmt") == 0) {
      PartAttribute(item, "w:val", &value);
      entry->lvlf.numberFormat = LevelFormatCode(value);
    } else if (std::strcmp(item.text, "w:lvlJc") == 0) {
      PartAttribute(item, "w:val", &value);
      // Only the two low bits hold the alignment, and the other flags are kept: 0x85 with "right"
      // becomes 0x86. Any value other than center or right counts as left.
      entry->lvlf.flags = static_cast<uint8_t>((entry->lvlf.flags & ~0x3) | (value == "center" ? 1 : value == "right" ? 2 : 0));
    } else if (std::strcmp(item.text, "w:suff") == 0) {
      PartAttribute(item, "w:val", &value);
      entry->lvlf.follower = value == "space" ? 1 : value == "nothing" ? 2 : 0;
    } else if (std::strcmp(item.text, "w:lvlText") == 0) {
      PartAttribute(item, "w:val", &value);
      // Malformed text is a non-zero result, so it fails the whole resolution rather than leaving
      // a level with cut-off text in the cache.
      result = DecodeLevelText(value.data(), value.size(), &entry->text);
    } else if (std::strcmp(item.text, "w:lvlRestart") == 0) {
      const uint32_t restart = LevelValue(item, "w:val", &present);
      // A value above the level is ignored: on level 3, a 1 is stored, while a 5 leaves the limit
      // at 3.
      if (restart <= level) entry->lvlf.restartLimit = static_cast<uint8_t>(restart);
    }
    if (result != NO_ERROR) return result;
  }
}

// Each output may be null, and none is written on failure. The number of level 0 is represented by
// a zero unit, so the text must be read by textLength and not up to its first zero.
BrmResult DXmlNumbersPart::GetNumberDefinition(uint32_t numId, unsigned level, const uint16_t** text,
                                               uint16_t* textLength, wdLVLF* lvlf, uint8_t* startOverridden) {
  const CacheEntry* entry = nullptr;
  BrmResult result = CacheListLevel(numId, level, &entry);
  if (result != NO_ERROR) return result;
  if (text != nullptr) *text = reinterpret_cast<const uint16_t*>(entry->text.c_str());
  if (textLength != nullptr) *textLength = static_cast<uint16_t>(entry->text.size());
  if (lvlf != nullptr) *lvlf = entry->lvlf;
  if (startOverridden != nullptr) *startOverridden = entry->startOverridden;
  return NO_ERROR;
}

// Passes papUsed along with the values, so that the merge can tell what the list level set. On
// failure pap is left unchanged.
BrmResult DXmlNumbersPart::ApplyNumberParaFormat(uint32_t numId, unsigned level, wdSmallPAP* pap) {
  if (pap == nullptr) return generalErrInvalidParameter;
  const CacheEntry* entry = nullptr;
  BrmResult result = CacheListLevel(numId, level, &entry);
  if (result == NO_ERROR) ApplyUsedParagraphProperties(pap, entry->pap, entry->papUsed);
  return result;
}

// Works like ApplyNumberParaFormat and shares its cache entry, so asking for both formats of one
// level parses the part once.
BrmResult DXmlNumbersPart::ApplyNumberCharFormat(uint32_t numId, unsigned level, wdSmallCHP* chp) {
  if (chp == nullptr) return generalErrInvalidParameter;
  const CacheEntry* entry = nullptr;
  BrmResult result = CacheListLevel(numId, level, &entry);
  if (result == NO_ERROR) ApplyUsedCharacterProperties(chp, entry->chp, entry->chpUsed);
  return result;
}

}  // namespace lettrino
