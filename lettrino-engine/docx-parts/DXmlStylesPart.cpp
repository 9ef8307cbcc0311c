/*
 * Builds the sorted list of styles offered to the user from a styles part and answers lookups on
 * it. A rebuild clears the old state, seeds the list with built-in styles and parses the part,
 * numbering style elements in file order; latent-style priorities follow in a second read, once
 * the styles are known. The same rebuild runs after a load and after an undo or redo that changed
 * the part. The reading methods share one tokenizer and one base offset, so each goes on where the
 * one before it stopped.
 */
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"

#include <algorithm>
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/PartPropertyReads.h"
#include "lettrino-engine/docx-parts/StylesPartText.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/StreamBufferXMLCallback.h"
#include "package/xmlpart/XmlDataLoadParams.h"

namespace lettrino {

namespace styles_part {

constexpr uint32_t kStylesBufferSize = 8192;
constexpr uint32_t kStylesBufferFill = 100;
constexpr size_t kMaxNameCompare = 65535;

// 0xC9 becomes 0xE9, for example. 0xD7 is the multiplication sign, which has no lower case; adding
// 0x20 would turn it into the division sign. Letters outside ASCII and Latin-1 keep their case.
char16_t FoldUnit(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 0x20);
  if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return static_cast<char16_t>(unit + 0x20);
  return unit;
}

int CompareFolded(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min({a.size(), b.size(), kMaxNameCompare});
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldUnit(a[i]);
    const char16_t y = FoldUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // Reached when the common stretch is equal: "List" then sorts before "List Bullet". Both lengths
  // are cut at the limit, so names that differ only beyond it count as equal.
  const size_t la = std::min(a.size(), kMaxNameCompare);
  const size_t lb = std::min(b.size(), kMaxNameCompare);
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

int CompareIdFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = (*a >= 'A' && *a <= 'Z') ? *a + 0x20 : static_cast<unsigned char>(*a);
    const int y = (*b >= 'A' && *b <= 'Z') ? *b + 0x20 : static_cast<unsigned char>(*b);
    // The shorter of two ids meets its terminator first and sorts before the longer one. Bytes
    // outside ASCII were taken as unsigned, so the order does not depend on the signedness of
    // char.
    if (x != y || x == 0) return x - y;
  }
}

bool IsOnValue(const std::string& value, bool allowOne) {
  return value == "on" || value == "true" || (allowOne && value == "1");
}

}  // namespace styles_part

using namespace styles_part;

// What ParseStyle takes from the start tag and hands on; istd is assigned once the element is
// known to have an id.
struct DXmlStylesPart::StyleAttributes {
  unsigned type = 0;  // 1 paragraph, 2 character, 0 other
  std::string styleId;
  bool isDefault = false;
  bool isCustom = false;
  unsigned istd = 0;
};

DXmlStylesPart::DXmlStylesPart() {
  bufferSize = kStylesBufferSize;
  bufferFill = kStylesBufferFill;
  InitDefaultFormats();
}

DXmlStylesPart::~DXmlStylesPart() { ClearList(); }

// The list owns its records, so pointers from GetStyleInfo end here, also when an undo or redo
// leads to a rebuild.
void DXmlStylesPart::ClearList() {
  for (XMLStyleInfo* info : styleList) delete info;
  styleList.clear();
}

void DXmlStylesPart::Reset() {
  ClearList();
  positions.clear();
  nameMap.clear();
  defaultParagraphStyle = kNoStyle;
  insertionPosition = 0x7FFF7FFF;
  hasNormal = false;
  hasDefaultParagraphFont = false;
  // Cached chains are keyed by istd, and the next parse may number the styles differently.
  cacheCount = 0;
}

// Sets the values that hold when the part has no w:docDefaults. The constructor runs it while
// fonts is still null; Rebuild runs it again, and the default font index is then filled in if Load
// was given a fonts part.
void DXmlStylesPart::InitDefaultFormats() {
  defaultPap = EmptyPapMask();
  defaultPap.istd = kNoStyle;
  defaultPap.dyaLine = 276;
  defaultPap.fMultLinespace = 1;
  defaultPap.dyaAfter = 200;
  defaultChp = EmptyChpMask();
  defaultChp.istd = kNoStyle;
  defaultChp.hps = 22;
  if (fonts != nullptr) defaultChp.ftcAscii = defaultChp.ftcFE = static_cast<uint16_t>(fonts->GetDefaultFontIndex());
  defaultSep = wdSmallSEP();
}

std::u16string DXmlStylesPart::LocalizedName(unsigned localeStyleId) const {
  // Tries the locale's name, then the English one, and gives an empty name when neither exists.
  const uint16_t* wide = locale != nullptr ? locale->GetStyleName(localeStyleId) : nullptr;
  if (wide != nullptr) {
    std::u16string name;
    while (*wide != 0) name.push_back(static_cast<char16_t>(*wide++));
    return name;
  }
  const char* english = LTNLocale::EnglishStyleName(localeStyleId);
  return english != nullptr ? PartUtf16(english) : std::u16string();
}

void DXmlStylesPart::AddDefaultStylesToList() {
  for (unsigned i = 0; i < mDefaultStylesCount; ++i) {
    const DefaultStyle& style = mDefaultStyles[i];
    auto* info = new XMLStyleInfo;
    info->name = LocalizedName(style.localeStyleId);
    info->styleId = style.styleId;
    // A linked style is kept as a paragraph style plus a flag; GetStyleInformation joins the two
    // again. With no priority and inPart false, the seeded records sort by name until the part
    // says more about them.
    info->kind = style.kind == kLinkedParagraphStyle ? kParagraphStyle : style.kind;
    info->linked = style.kind == kLinkedParagraphStyle;
    info->localeStyleId = style.localeStyleId;
    InsertInList(info);
  }
}

BrmResult DXmlStylesPart::Load(XmlDataLoadParams* params, DXmlFontsPart* fontsPart) {
  if (params == nullptr || params->dataLoadParams == nullptr) return generalErrInvalidParameter;
  // Both pointers are set before Rebuild, which needs them for the default font and the display
  // names. They are read again on each later rebuild, so the fonts part and the locale must stay
  // alive that long.
  fonts = fontsPart;
  locale = params->dataLoadParams->locale;
  BrmResult result = DXmlDataObject::Load(params, kChangeFileKind);
  if (result != NO_ERROR) return result;
  return Rebuild();
}

BrmResult DXmlStylesPart::Rebuild() {
  Reset();
  InitDefaultFormats();
  // The built-in styles must be listed before the parse, which looks them up by name to update or
  // remove them. Without a stream they are the whole list.
  AddDefaultStylesToList();
  return GetStreamBuffer() != nullptr ? ParseStylesPart() : NO_ERROR;
}

BrmResult DXmlStylesPart::Flush() { return GetStreamBuffer() != nullptr ? GetStreamBuffer()->Flush() : NO_ERROR; }

BrmResult DXmlStylesPart::Undo() {
  bool changed = false;
  BrmResult result = DXmlDataObject::Undo(&changed);
  // When the change lay outside this part, the list, the style numbers and the cache still hold
  // and are kept.
  if (result == NO_ERROR && changed) result = Rebuild();
  return result;
}

BrmResult DXmlStylesPart::Redo() {
  bool changed = false;
  BrmResult result = DXmlDataObject::Redo(&changed);
  if (result == NO_ERROR && changed) result = Rebuild();
  return result;
}

// --- reading ---------------------------------------------------------------------------------------

BrmResult DXmlStylesPart::ReadAt(uint32_t position) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return generalErrInvalidParameter;
  BrmResult result = buffer->SetPosition(0, position);
  if (result != NO_ERROR) return result;
  ++partReads;
  // The tokenizer counts offsets from where its reading began, so a place in the part is readBase
  // plus the item's offset: 5000 + 120 = 5120 after ReadAt(5000).
  readBase = position;
  return tokenizer.Reset(StreamBufferXMLCallback, buffer) == xmlTokenizerOK ? NO_ERROR : wdmErrMemoryError;
}

BrmResult DXmlStylesPart::NextItem(DXMLTokenizerItem* item) { return PartTokenizerResult(tokenizer.ParseItem(item)); }

BrmResult DXmlStylesPart::ParseStylesPart() {
  BrmResult result = ReadAt(0);
  bool latentSeen = false;
  uint32_t latentPosition = 0;
  bool hasDefaultPriority = false;
  int32_t defaultPriority = 0;
  DXMLTokenizerItem item{};
  while (result == NO_ERROR) {
    result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:styles")) {
      // The start of the end tag is where a further style element can go in and still be the last
      // child.
      insertionPosition = readBase + item.startOffset;
      break;
    }
    if (item.type != xmlItemStartTag) continue;
    if (std::strcmp(item.text, "w:docDefaults") == 0) {
      result = ParseDefaultFormats();
    } else if (std::strcmp(item.text, "w:style") == 0) {
      result = ParseStyle(item);
    } else if (std::strcmp(item.text, "w:latentStyles") == 0) {
      // Latent styles set priorities on listed records, and the styles that add those records may
      // come later in the part. The element is therefore noted and skipped here, then read after
      // the loop.
      latentSeen = true;
      latentPosition = readBase + item.startOffset;
      defaultPriority = PartDecimalAttribute(item, "w:defUIPriority", &hasDefaultPriority);
      unsigned start = 0, end = 0;
      result = PartTokenizerResult(tokenizer.SkipElement(&start, &end));
    }
  }
  if (result != NO_ERROR || !latentSeen) return result;
  result = ReadAt(latentPosition);
  // Takes the w:latentStyles start tag itself, so that ParseLatentStyles begins with its first
  // child.
  if (result == NO_ERROR) result = NextItem(&item);
  if (result == NO_ERROR) result = ParseLatentStyles(hasDefaultPriority, defaultPriority);
  return result;
}

BrmResult DXmlStylesPart::ParseDefaultFormats() {
  wdSmallPAP papScratch = EmptyPapMask();
  wdSmallCHP chpScratch = EmptyChpMask();
  DXMLTokenizerItem item{};
  for (;;) {
    BrmResult result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:docDefaults")) return NO_ERROR;
    // An empty w:pPrDefault or w:rPrDefault (as some writers put it) states the same defaults.
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    if (std::strcmp(item.text, "w:pPrDefault") == 0) {
      defaultPap.dyaAfter = 0;
      defaultPap.dyaLine = 240;
      defaultPap.fMultLinespace = 1;
    } else if (std::strcmp(item.text, "w:rPrDefault") == 0) {
      defaultChp.hps = 20;
    } else if (item.type == xmlItemStartTag && std::strcmp(item.text, "w:pPr") == 0) {
      result = ReadPartParagraphProperties(&tokenizer, this, fonts, &defaultPap, &papScratch);
    } else if (item.type == xmlItemStartTag && std::strcmp(item.text, "w:rPr") == 0) {
      result = ReadPartRunProperties(&tokenizer, this, fonts, &defaultChp, &chpScratch);
    }
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlStylesPart::ParseStyle(const DXMLTokenizerItem& start) {
  StyleAttributes style;
  std::string value;
  if (PartAttribute(start, "w:type", &value)) style.type = value == "paragraph" ? 1 : value == "character" ? 2 : 0;
  const bool hasId = PartAttribute(start, "w:styleId", &style.styleId);
  if (PartAttribute(start, "w:default", &value)) style.isDefault = IsOnValue(value, true);
  if (PartAttribute(start, "w:customStyle", &value)) style.isCustom = IsOnValue(value, true);
  unsigned skipStart = 0, skipEnd = 0;
  // A style without an id takes no number.
  if (!hasId) return PartTokenizerResult(tokenizer.SkipElement(&skipStart, &skipEnd));
  // Styles of other types are numbered too, though they are not listed: a paragraph, a table and a
  // character style in this order get 0, 1 and 2. The number is also the index into positions.
  style.istd = static_cast<unsigned>(positions.size());
  positions.push_back(readBase + start.startOffset);
  StoreName(style.styleId, style.istd);
  const bool isNormal = style.styleId == "Normal";
  // An explicit default replaces an earlier choice, while "Normal" without the mark fills in when
  // nothing is chosen yet. "Normal" at 0 followed by a marked style at 4 ends as 4.
  if (style.type == 1 && (style.isDefault || (isNormal && defaultParagraphStyle == kNoStyle)))
    defaultParagraphStyle = style.istd;
  if (style.type == 0) return PartTokenizerResult(tokenizer.SkipElement(&skipStart, &skipEnd));
  return ParseAndStoreParaCharStyle(style);
}

BrmResult DXmlStylesPart::ParseAndStoreParaCharStyle(const StyleAttributes& style) {
  std::string name;
  std::string link;
  bool linked = false;
  bool hidden = false;
  int32_t priority = kNoPriority;
  bool hasName = false;
  DXMLTokenizerItem item{};
  for (;;) {
    BrmResult result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:style")) break;
    // Children with content, such as w:pPr and w:rPr, are passed over whole, so an end tag or a
    // name inside them is not taken for the style's own.
    if (item.type == xmlItemStartTag) {
      unsigned start = 0, end = 0;
      result = PartTokenizerResult(tokenizer.SkipElement(&start, &end));
      if (result != NO_ERROR) return result;
      continue;
    }
    if (item.type != xmlItemEmptyElementTag) continue;
    if (std::strcmp(item.text, "w:name") == 0) {
      hasName = PartAttributeText(item, "w:val", &name);
    } else if (std::strcmp(item.text, "w:link") == 0) {
      PartAttribute(item, "w:val", &link);
      linked = true;
    } else if (std::strcmp(item.text, "w:uiPriority") == 0) {
      bool present = false;
      const int32_t value = PartDecimalAttribute(item, "w:val", &present);
      if (present) priority = value;
    } else if (std::strcmp(item.text, "w:hidden") == 0 || std::strcmp(item.text, "w:semiHidden") == 0) {
      hidden = true;
    }
  }
  // Noted before the early returns below, so a style that is left out of the list still counts as
  // present in the part.
  if (CompareIdFolded(style.styleId.c_str(), "Normal") == 0) hasNormal = true;
  if (CompareIdFolded(style.styleId.c_str(), "DefaultParagraphFont") == 0) hasDefaultParagraphFont = true;
  const bool isCharacter = style.type == 2;
  // The character half of a linked pair is not listed; the paragraph style with the linked flag
  // stands for both.
  if (isCharacter && linked) return NO_ERROR;
  const BuiltInId* builtIn = FindBuiltInId(style.styleId.c_str());
  XMLStyleInfo* record = nullptr;
  bool created = false;
  // A custom style gets its own record even when its id matches a built-in one, and shows the name
  // from the part, or its id when it has none.
  if (style.isCustom || builtIn == nullptr) {
    if (hidden) return NO_ERROR;
    record = new XMLStyleInfo;
    record->name = PartUtf16(hasName ? name : style.styleId);
    created = true;
  } else {
    const std::u16string display = LocalizedName(builtIn->localeStyleId);
    size_t at = 0;
    // Finds the record seeded by AddDefaultStylesToList, which goes by the localized name and has
    // no priority yet.
    record = FindUnprioritizedByName(display, &at);
    if (record != nullptr && hidden) {
      // A hidden built-in style must also lose its seeded record, or it would still be offered.
      delete record;
      styleList.erase(styleList.begin() + static_cast<ptrdiff_t>(at));
      return NO_ERROR;
    }
    if (record != nullptr) {
      record->localeStyleId = builtIn->localeStyleId;
      // The record found has kNoPriority, a very large number, so an ordinary priority is smaller
      // and gets taken. Moving the record does not invalidate the pointer, as the list holds
      // pointers.
      if (priority != kNoPriority && priority < record->priority) {
        record->priority = priority;
        Reposition(at);
      }
    } else {
      if (hidden) return NO_ERROR;
      record = new XMLStyleInfo;
      record->name = display;
      record->localeStyleId = builtIn->localeStyleId;
      created = true;
    }
  }
  record->inPart = true;
  record->kind = isCharacter ? kCharacterStyle : kParagraphStyle;
  record->linked = linked;
  record->link = link;
  record->istd = style.istd;
  // A new record is inserted last, when name and priority are final, because they decide its
  // place. A seeded record is in the list already and keeps its styleId.
  if (created) {
    record->styleId = style.styleId;
    record->priority = priority;
    InsertInList(record);
  }
  return NO_ERROR;
}

BrmResult DXmlStylesPart::ParseLatentStyles(bool hasDefault, int32_t defaultPriority) {
  DXMLTokenizerItem item{};
  for (;;) {
    BrmResult result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:latentStyles")) break;
    if (!IsXmlTag(item, xmlItemEmptyElementTag, "w:lsdException")) continue;
    std::string name;
    if (!PartAttribute(item, "w:name", &name)) continue;
    size_t at = 0;
    // Records that already have a priority are not found, so a style's own w:uiPriority outranks
    // the latent one.
    XMLStyleInfo* record = FindUnprioritizedByName(PartUtf16(name), &at);
    if (record == nullptr) continue;
    bool present = false;
    const int32_t priority = PartDecimalAttribute(item, "w:uiPriority", &present);
    if (present) {
      record->priority = priority;
    } else if (hasDefault) {
      // With a default of 99, an exception stating 9 gives 9 and one without a priority gives 99.
      // Without a default the latter changes nothing.
      record->priority = defaultPriority;
    } else {
      continue;
    }
    Reposition(at);
  }
  if (!hasDefault) return NO_ERROR;
  for (XMLStyleInfo* record : styleList)
    if (record->priority == kNoPriority) record->priority = defaultPriority;
  // The records just given the default stood behind those with a priority. With a default of 99
  // they must now come before one of 100, so the whole list is sorted again.
  std::stable_sort(styleList.begin(), styleList.end(), [](const XMLStyleInfo* a, const XMLStyleInfo* b) {
    return CompareStyleInfoByPriorityAndName(*a, *b) < 0;
  });
  return NO_ERROR;
}

// --- the lists -------------------------------------------------------------------------------------

void DXmlStylesPart::StoreName(const std::string& styleId, unsigned istd) {
  // Equal ids are placed behind earlier ones, so the lookup, which takes the first match, returns
  // the style that comes first in the part.
  auto at = std::upper_bound(nameMap.begin(), nameMap.end(), styleId,
                             [](const std::string& id, const NameMap& entry) { return id < entry.styleId; });
  nameMap.insert(at, NameMap{styleId, istd});
}

void DXmlStylesPart::InsertInList(XMLStyleInfo* info) {
  auto at = std::upper_bound(styleList.begin(), styleList.end(), info, [](const XMLStyleInfo* a, const XMLStyleInfo* b) {
    return CompareStyleInfoByPriorityAndName(*a, *b) < 0;
  });
  styleList.insert(at, info);
}

// Call this after changing a record's priority: the insertion searches by halves and needs the
// rest of the list in order. Indexes held from before may no longer fit.
void DXmlStylesPart::Reposition(size_t index) {
  XMLStyleInfo* info = styleList[index];
  styleList.erase(styleList.begin() + static_cast<ptrdiff_t>(index));
  InsertInList(info);
}

DXmlStylesPart::XMLStyleInfo* DXmlStylesPart::FindUnprioritizedByName(const std::u16string& name, size_t* index) {
  // A linear search, since the list is ordered by priority first and not by name alone.
  for (size_t i = 0; i < styleList.size(); ++i) {
    XMLStyleInfo* info = styleList[i];
    if (info->priority != kNoPriority || CompareFolded(info->name, name) != 0) continue;
    *index = i;
    return info;
  }
  return nullptr;
}

int DXmlStylesPart::CompareStyleInfoByIstd(const XMLStyleInfo& a, const XMLStyleInfo& b) {
  // Compared rather than subtracted, since the unsigned difference 3 - 5 would wrap to a large
  // positive number.
  return a.istd == b.istd ? 0 : (a.istd < b.istd ? -1 : 1);
}

int DXmlStylesPart::CompareStyleInfoByLocaleStyleId(const XMLStyleInfo& a, const XMLStyleInfo& b) {
  return a.localeStyleId == b.localeStyleId ? 0 : (a.localeStyleId < b.localeStyleId ? -1 : 1);
}

int DXmlStylesPart::CompareStyleInfoByPriorityAndName(const XMLStyleInfo& a, const XMLStyleInfo& b) {
  const bool hasA = a.priority != kNoPriority;
  const bool hasB = b.priority != kNoPriority;
  // Records with a priority come first, the lower number ahead, and the name decides between
  // equals: 1 "Title", 9 "heading 1", 9 "heading 2", then those without a priority by name.
  if (hasA != hasB) return hasA ? -1 : 1;
  if (hasA && a.priority != b.priority) return a.priority < b.priority ? -1 : 1;
  return CompareFolded(a.name, b.name);
}

int DXmlStylesPart::CompareStyleInfoByName(const XMLStyleInfo& a, const XMLStyleInfo& b) {
  return CompareFolded(a.name, b.name);
}

const DXmlStylesPart::BuiltInId* DXmlStylesPart::FindBuiltInId(const char* id) {
  if (id == nullptr) return nullptr;
  const BuiltInId* end = mXMLStyleNamesByStyleId + mXmlStylesCount;
  // The table must be sorted by id with ASCII case folded. The search lands on an id that differs
  // in case alone, and the exact comparison afterwards turns it down.
  const BuiltInId* at = std::lower_bound(mXMLStyleNamesByStyleId, end, id, [](const BuiltInId& entry, const char* key) {
    return CompareIdFolded(entry.styleId, key) < 0;
  });
  return at != end && std::strcmp(at->styleId, id) == 0 ? at : nullptr;
}

const DXmlStylesPart::XMLStyleInfo* DXmlStylesPart::GetStyleInfo(unsigned index) const {
  return index < styleList.size() ? styleList[index] : nullptr;
}

BrmResult DXmlStylesPart::GetStyleInformation(unsigned index, std::u16string* name, unsigned* kind) const {
  if (index >= styleList.size()) return generalErrIndexOutOfRange;
  const XMLStyleInfo& info = *styleList[index];
  if (name != nullptr) *name = info.name;
  if (kind != nullptr) *kind = info.linked ? static_cast<unsigned>(kLinkedParagraphStyle) : info.kind;
  return NO_ERROR;
}

int DXmlStylesPart::GetStyleIndexFromIstd(unsigned istd, unsigned* index) const {
  // Gives the position in the sorted list, which can shift when records are added or moved. Styles
  // left out of the list, such as table styles, are not found although they have an istd.
  for (size_t i = 0; i < styleList.size(); ++i) {
    if (styleList[i]->istd != istd) continue;
    if (index != nullptr) *index = static_cast<unsigned>(i);
    return 1;
  }
  return 0;
}

int DXmlStylesPart::GetStyleIndexFromLocaleStyleId(unsigned localeStyleId, unsigned* index) const {
  for (size_t i = 0; i < styleList.size(); ++i) {
    if (styleList[i]->localeStyleId != localeStyleId) continue;
    if (index != nullptr) *index = static_cast<unsigned>(i);
    return 1;
  }
  return 0;
}

bool DXmlStylesPart::GetIdFromIndex(unsigned istd, std::string* id) const {
  // The map is ordered by id, so finding a number means going through it.
  for (const NameMap& entry : nameMap) {
    if (entry.istd != istd) continue;
    if (id != nullptr) *id = entry.styleId;
    return true;
  }
  return false;
}

uint16_t DXmlStylesPart::GetIndexFromId(const char* id) {
  return static_cast<uint16_t>(id != nullptr ? GetIndexFromId(id, std::strlen(id)) : 0);
}

unsigned DXmlStylesPart::GetIndexFromId(const char* id, size_t length) const {
  // The id need not be terminated, as length bounds it. The result 0 for an unknown id is also the
  // number of the first style, so it does not tell the two apart.
  if (id == nullptr) return 0;
  const std::string key(id, length);
  auto at = std::lower_bound(nameMap.begin(), nameMap.end(), key,
                             [](const NameMap& entry, const std::string& k) { return entry.styleId < k; });
  return at != nameMap.end() && at->styleId == key ? at->istd : 0;
}

BrmResult DXmlStylesPart::GetStyleIdFromSortedIndex(unsigned index, std::string* id) const {
  if (id == nullptr) return generalErrInvalidParameter;
  // The two reserved values lie far above real indexes and are resolved first, so they work even
  // when the list has no such record.
  if (index == kIndexNormal) {
    *id = "Normal";
  } else if (index == kIndexDefaultParagraphFont) {
    *id = "DefaultParagraphFont";
  } else if (index < styleList.size()) {
    *id = styleList[index]->styleId;
  } else {
    return generalErrIndexOutOfRange;
  }
  return NO_ERROR;
}

bool DXmlStylesPart::DoesStyleExists(unsigned index) const {
  // The default paragraph font is answered from the flag set during the parse, not from the list.
  // A listed style counts as existing once the part contains it; a seeded one that is merely
  // offered does not.
  if (index == kIndexDefaultParagraphFont) return hasDefaultParagraphFont;
  return index < styleList.size() && styleList[index]->inPart;
}

}  // namespace lettrino
