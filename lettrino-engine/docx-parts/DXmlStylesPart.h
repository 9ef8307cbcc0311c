// The styles part of an open .docx document. It keeps no XML in memory: the byte offset of every
// style element (its index is the style's istd), the styleId -> istd map, the list of styles offered
// to the user (sorted by priority and name; an index into it is a style index), the document
// defaults, and a cache of the ten most recently resolved style chains. Styles the user applies that
// the document lacks are added as fixed XML through the tracked insert, so that undo removes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "package/xmlpart/DXmlDataObject.h"

namespace lettrino {

class DXmlFontsPart;

class DXmlStylesPart : public DXmlDataObject, public IXmlStyleLookup {
 public:
  static constexpr unsigned kChangeFileKind = 9;
  static constexpr uint16_t kNoStyle = 0x7FFF;
  static constexpr int32_t kNoPriority = 0x7FFE7FFE;
  static constexpr unsigned kNotInPart = 0x7FFE7FFE;
  static constexpr unsigned kNotBuiltIn = 168;
  static constexpr unsigned kIndexNormal = 0xFFFFFFFE;
  static constexpr unsigned kIndexDefaultParagraphFont = 0xFFFFFFFD;
  static constexpr unsigned kCacheSize = 10;
  // Longest w:basedOn chain followed; a longer one (or one that loops) ends where it is.
  static constexpr unsigned kMaxChainDepth = 64;

  enum StyleKind : unsigned { kParagraphStyle = 1, kCharacterStyle = 2, kLinkedParagraphStyle = 5 };

  struct NameMap {
    std::string styleId;
    unsigned istd;
  };

  struct XMLStyleInfo {
    std::u16string name;
    std::string styleId;
    int32_t priority = kNoPriority;
    bool inPart = false;
    unsigned kind = kParagraphStyle;
    bool linked = false;
    std::string link;
    unsigned istd = kNotInPart;
    unsigned localeStyleId = kNotBuiltIn;
  };

  struct BuiltInId {
    const char* styleId;
    unsigned localeStyleId;
  };
  struct DefaultStyle {
    unsigned localeStyleId;
    const char* styleId;
    unsigned kind;
    const char* xml;
  };
  static const BuiltInId mXMLStyleNamesByStyleId[];
  static const unsigned mXmlStylesCount;
  static const DefaultStyle mDefaultStyles[];
  static const unsigned mDefaultStylesCount;
  static const char kDefaultParagraphFontXml[];

  DXmlStylesPart();
  ~DXmlStylesPart() override;

  using DXmlDataObject::Load;
  using DXmlDataObject::Redo;
  using DXmlDataObject::Undo;
  // Takes the localized names from the document's locale (English names without one).
  BrmResult Load(XmlDataLoadParams* params, DXmlFontsPart* fonts);
  BrmResult Flush() override;
  BrmResult Undo() override;
  BrmResult Redo() override;

  // Lays the properties the style's chain set onto the records (either may be null). An istd at or
  // beyond the number of styles changes nothing.
  BrmResult ApplyStyle(unsigned istd, wdSmallPAP* pap, wdSmallCHP* chp);
  BrmResult ParseStyleChain(unsigned istd, wdSmallPAP* pap, wdSmallPAP* papUsed, wdSmallCHP* chp,
                            wdSmallCHP* chpUsed);
  BrmResult GetFollowStyle(unsigned short istd, unsigned* out);

  unsigned GetNumStyles() const { return static_cast<unsigned>(styleList.size()); }
  BrmResult GetStyleInformation(unsigned index, std::u16string* name, unsigned* kind) const;
  const XMLStyleInfo* GetStyleInfo(unsigned index) const;
  int GetStyleIndexFromIstd(unsigned istd, unsigned* index) const;
  int GetStyleIndexFromLocaleStyleId(unsigned localeStyleId, unsigned* index) const;
  // The styleId of an istd; false (out untouched) when no style has it.
  bool GetIdFromIndex(unsigned istd, std::string* id) const;
  // 0 for an unknown id.
  uint16_t GetIndexFromId(const char* id) override;
  unsigned GetIndexFromId(const char* id, size_t length) const;
  BrmResult GetStyleIdFromSortedIndex(unsigned index, std::string* id) const;
  bool DoesStyleExists(unsigned index) const;
  BrmResult AddStyle(unsigned index);

  unsigned GetStyleCount() const { return static_cast<unsigned>(positions.size()); }
  uint32_t GetStylePosition(unsigned istd) const { return istd < positions.size() ? positions[istd] : 0; }
  const wdSmallCHP& GetDefaultCharacterProperties() const { return defaultChp; }
  const wdSmallPAP& GetDefaultParagraphProperties() const { return defaultPap; }
  const wdSmallSEP& GetDefaultSectionProperties() const { return defaultSep; }
  unsigned GetDefaultParagraphStyle() const { return defaultParagraphStyle; }
  bool HasNormal() const { return hasNormal; }
  bool HasDefaultParagraphFont() const { return hasDefaultParagraphFont; }
  uint32_t GetInsertionPosition() const { return insertionPosition; }
  DXmlFontsPart* GetFontsPart() const { return fonts; }
  // How many times the part was read from a position (load, chains, follow styles): a cached chain
  // reads nothing.
  unsigned GetPartReadCount() const { return partReads; }

  static int CompareStyleInfoByIstd(const XMLStyleInfo& a, const XMLStyleInfo& b);
  static int CompareStyleInfoByLocaleStyleId(const XMLStyleInfo& a, const XMLStyleInfo& b);
  static int CompareStyleInfoByPriorityAndName(const XMLStyleInfo& a, const XMLStyleInfo& b);
  static int CompareStyleInfoByName(const XMLStyleInfo& a, const XMLStyleInfo& b);
  // The built-in table entry of an id (case counts), or null.
  static const BuiltInId* FindBuiltInId(const char* id);

 private:
  struct CacheEntry {
    unsigned istd = 0;
    wdSmallPAP pap;
    wdSmallPAP papUsed;
    wdSmallCHP chp;
    wdSmallCHP chpUsed;
  };
  struct StyleAttributes;

  void Reset();
  void InitDefaultFormats();
  void AddDefaultStylesToList();
  std::u16string LocalizedName(unsigned localeStyleId) const;
  BrmResult Rebuild();
  BrmResult ReadAt(uint32_t position);
  BrmResult NextItem(DXMLTokenizerItem* item);
  BrmResult ParseStylesPart();
  BrmResult ParseDefaultFormats();
  BrmResult ParseStyle(const DXMLTokenizerItem& start);
  BrmResult ParseAndStoreParaCharStyle(const StyleAttributes& style);
  BrmResult ParseLatentStyles(bool hasDefault, int32_t defaultPriority);
  BrmResult ReadBasedOn(unsigned istd, unsigned* base, bool* hasBase);
  BrmResult ReadStyleProperties(unsigned istd, wdSmallPAP* pap, wdSmallPAP* papUsed, wdSmallCHP* chp,
                                wdSmallCHP* chpUsed);
  void StoreName(const std::string& styleId, unsigned istd);
  void InsertInList(XMLStyleInfo* info);
  void Reposition(size_t index);
  XMLStyleInfo* FindUnprioritizedByName(const std::u16string& name, size_t* index);
  BrmResult InsertStyleText(const char* xml, size_t length, unsigned* istd);
  BrmResult AddNormalStyle();
  BrmResult AddDefaultParagraphFontStyle();
  BrmResult AddStyleInternal(unsigned index);
  void MarkAdded(unsigned localeStyleId, unsigned istd);
  void ClearList();

  DXmlFontsPart* fonts = nullptr;
  const LTNLocale* locale = nullptr;
  wdSmallPAP defaultPap;
  wdSmallCHP defaultChp;
  wdSmallSEP defaultSep;
  unsigned defaultParagraphStyle = kNoStyle;
  std::vector<uint32_t> positions;
  std::vector<NameMap> nameMap;
  std::vector<XMLStyleInfo*> styleList;
  uint32_t insertionPosition = 0x7FFF7FFF;
  bool hasNormal = false;
  bool hasDefaultParagraphFont = false;
  CacheEntry cache[kCacheSize];
  unsigned cacheCount = 0;
  uint32_t readBase = 0;
  unsigned partReads = 0;
};

}  // namespace lettrino
