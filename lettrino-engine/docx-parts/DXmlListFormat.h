// The list format of a word package: nine levels, each with its start, number format, alignment,
// follow character, restart level, level text and the paragraph and character formats of the level,
// built from the predefined lists or loaded from a numbering instance of the document.
// Reference counted; the creator holds the first reference.
#pragma once

#include <cstdint>

#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/store/lists/IListFormat.h"

namespace lettrino {

class DXmlFontsPart;
class DXmlStylesPart;

class DXmlListFormat : public IListFormat {
 public:
  static constexpr uint32_t kLevels = 9;
  struct Level {
    uint32_t start = 0;
    uint8_t numberFormat = 0;  // 0 decimal ... 23 bullet, 255 none
    uint8_t alignment = 0;     // 0 left, 1 centre, 2 right
    uint8_t follow = 0;        // 0 tab, 1 space, 2 nothing
    uint8_t restart = 0;       // the level after which the numbering restarts
    uint16_t* text = nullptr;  // units 0 to 8 stand for the numbers of those levels
    uint16_t textLength = 0;
    DParaFormat* para = nullptr;
    DCharFormat* chars = nullptr;
  };

  // Any part may be null: the formats then start from the defaults, loading finds no list.
  DXmlListFormat(DXmlStylesPart* styles, DXmlFontsPart* fonts, DXmlNumbersPart* numbers);
  DXmlListFormat(const DXmlListFormat&) = delete;
  DXmlListFormat& operator=(const DXmlListFormat&) = delete;

  uint32_t AddRef() override;
  uint32_t Release() override;
  BrmResult GetNumberFormatType(uint32_t level, uint8_t* numberFormat) const override;
  bool operator==(const IListFormat& other) const override;
  BrmResult GetPreviewString(uint32_t level, uint32_t count, VString* text) const override;
  BrmResult GetParaFormat(uint32_t level, DParaFormat** format) const override;
  BrmResult GetCharFormat(uint32_t level, DCharFormat** format) const override;
  ltn_list_format_type GetListFormatType() const override { return type; }

  BrmResult CreateBulletedList(uint32_t variant);
  BrmResult CreateNumberedList(uint32_t variant);
  BrmResult CreateOutlineNumberedList(uint32_t variant);
  BrmResult LoadExistingList(uint32_t numId);

  // The numId it was loaded from, 0 for a predefined list.
  uint32_t GetNumId() const { return numId; }
  const Level& GetLevel(uint32_t level) const { return levels[level < kLevels ? level : kLevels - 1]; }
  // What the numbering part makes a new definition of.
  void GetListDefinition(DXmlNumbersPart::ListDefinition* definition) const;

 protected:
  ~DXmlListFormat() override;

 private:
  BrmResult CreatePredefinedList(ltn_list_format_type listType, uint32_t variant);
  // New formats for a level, replacing its old ones; they start from the document defaults.
  BrmResult ResetLevelFormats(Level* level);
  BrmResult SetLevelText(Level* level, const uint16_t* text, uint16_t length, uint32_t room);
  static void FreeLevel(Level* level);

  uint32_t referenceCount = 1;
  ltn_list_format_type type = kListFormatCustom;
  uint32_t numId = 0;
  Level levels[kLevels];
  DXmlStylesPart* styles = nullptr;
  DXmlFontsPart* fonts = nullptr;
  DXmlNumbersPart* numbers = nullptr;
};

}  // namespace lettrino
