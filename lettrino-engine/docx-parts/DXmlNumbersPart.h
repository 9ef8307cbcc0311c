// The numbering part of an open .docx document. It keeps only the offsets and ids of the numbering
// instances (w:num) and abstract definitions (w:abstractNum); one level of one instance is resolved
// on demand from the working file (abstract definition, level overrides, start overrides, a linked
// numbering style) into the engine's list-level form, and the ten most recent resolutions are kept.
// New definitions are inserted as XML through the tracked insert, so that undo removes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "package/xmlpart/DXmlDataObject.h"

namespace lettrino {

class DXmlFontsPart;
class DXmlStylesPart;

class DXmlNumbersPart : public DXmlDataObject {
 public:
  static constexpr unsigned kChangeFileKind = 11;
  static constexpr unsigned kCacheSize = 10;
  static constexpr unsigned kLevels = 9;
  // The level-text result of a malformed UTF-8 lead byte.
  static constexpr BrmResult kMalformedLevelText = 4;

  struct LfoMap {
    uint32_t numId;
    uint32_t abstractNumId;
    uint32_t numOffset;
    uint32_t abstractOffset;  // 0 when no w:abstractNum has the id
  };
  struct AbstractNum {
    uint32_t abstractNumId;
    uint32_t offset;
  };

  // What a new definition is made from: a list type (0 bulleted, 1 numbered, 2 outline, another
  // value none), the numId of the document list it was loaded from (0: none) and nine levels.
  struct ListDefinition {
    struct Level {
      uint32_t start = 1;
      uint8_t numberFormat = 0;
      uint8_t alignment = 0;
      std::u16string text;  // units 0 to 8 stand for the numbers of those levels
    };
    unsigned type = 0;
    uint32_t loadedFromNumId = 0;
    Level levels[kLevels];
  };

  DXmlNumbersPart();
  ~DXmlNumbersPart() override;

  using DXmlDataObject::Load;
  using DXmlDataObject::Redo;
  using DXmlDataObject::Undo;
  BrmResult Load(XmlDataLoadParams* params, DXmlStylesPart* styles, DXmlFontsPart* fonts);
  BrmResult Flush() override;
  BrmResult Undo() override;
  BrmResult Redo() override;

  BrmResult FindList(uint32_t numId, unsigned* index) const;
  BrmResult GetLstIDFromLfoID(uint32_t numId, uint32_t* abstractNumId) const;
  // The text stays the cache's (valid until the next resolution or change of the part).
  BrmResult GetNumberDefinition(uint32_t numId, unsigned level, const uint16_t** text, uint16_t* textLength,
                                wdLVLF* lvlf, uint8_t* startOverridden);
  BrmResult ApplyNumberParaFormat(uint32_t numId, unsigned level, wdSmallPAP* pap);
  BrmResult ApplyNumberCharFormat(uint32_t numId, unsigned level, wdSmallCHP* chp);
  BrmResult CreateListDefinition(const ListDefinition* format, unsigned short* numId);

  const std::vector<LfoMap>& GetInstances() const { return instances; }
  uint32_t GetHighestAbstractNumId() const { return highestAbstractNumId; }
  uint32_t GetHighestNumId() const { return highestNumId; }
  uint32_t GetAbstractInsertionPosition() const { return abstractInsertion; }
  uint32_t GetInstanceInsertionPosition() const { return instanceInsertion; }
  unsigned GetPartReadCount() const { return partReads; }

  // Decodes a w:lvlText value (UTF-8 with entities) into UTF-16 with "%1" to "%9" as the units 0
  // to 8. Returns 0, or 4 at a malformed lead byte (the text up to it is kept).
  static BrmResult DecodeLevelText(const char* value, size_t length, std::u16string* text);

 private:
  struct CacheEntry {
    uint32_t numId = 0;
    unsigned level = 0;
    std::u16string text;
    wdLVLF lvlf;
    wdSmallPAP pap;
    wdSmallPAP papUsed;
    wdSmallCHP chp;
    wdSmallCHP chpUsed;
    uint8_t startOverridden = 0;
    bool linkedStyle = false;
    uint32_t linkedNumId = 0;
  };

  void Clear();
  BrmResult Rebuild();
  BrmResult ReadAt(uint32_t position);
  BrmResult NextItem(DXMLTokenizerItem* item);
  BrmResult SkipCurrent();
  BrmResult ParseNumbersPart();
  BrmResult RewriteEmptyNumbering(const DXMLTokenizerItem& item);
  BrmResult ParseNum(const DXMLTokenizerItem& start);
  void StoreLfoEntry(const LfoMap& entry);
  BrmResult CacheListLevel(uint32_t numId, unsigned level, const CacheEntry** entry);
  BrmResult ParseList(uint32_t numId, unsigned level, CacheEntry* entry);
  BrmResult ParseListLevel(unsigned level, CacheEntry* entry);
  BrmResult ReadNumOverrides(uint32_t offset, unsigned level, CacheEntry* entry);
  BrmResult ReadLevelOverride(unsigned level, CacheEntry* entry);
  BrmResult AbstractBody(uint32_t numId, std::string* body);
  static std::string BuildLevels(const ListDefinition& format);
  BrmResult InsertAt(uint32_t position, const std::string& text);

  DXmlStylesPart* styles = nullptr;
  DXmlFontsPart* fonts = nullptr;
  std::vector<LfoMap> instances;
  uint32_t highestAbstractNumId = 0;
  uint32_t highestNumId = 0;
  uint32_t abstractInsertion = 0;
  uint32_t instanceInsertion = 0;
  CacheEntry cache[kCacheSize];
  unsigned cacheCount = 0;
  uint32_t readBase = 0;
  unsigned partReads = 0;
};

}  // namespace lettrino
