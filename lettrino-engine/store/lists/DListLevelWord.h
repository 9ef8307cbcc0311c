// One level of a Word 97-2003 list format: start value, number format, alignment, restart flag,
// the character after the number, the linked style, the number text (placeholder characters 0-8
// stand for the numbers of the levels) and the formats of the number, both as format objects and as
// grpprls. Serialised as one LVL record of the list tables.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/ListRecords.h"
#include "platform/core/ResultCodes.h"

class DStreamBuffer;

namespace lettrino {

class DCharFormat;
class DParaFormat;
class IListInfoProvider;

class DListLevelWord {
 public:
  DListLevelWord() = default;
  DListLevelWord(uint32_t startValue, uint8_t numberFormat, uint8_t alignment, uint8_t follower, bool noRestart,
                 uint16_t linkedStyle);
  ~DListLevelWord();
  DListLevelWord(const DListLevelWord&) = delete;
  DListLevelWord& operator=(const DListLevelWord&) = delete;

  // The size of its LVL record.
  uint32_t GetSize() const;
  const uint16_t* GetLevelText() const { return text; }
  uint16_t GetLevelTextLength() const { return textLength; }
  BrmResult SetLevelText(const uint16_t* newText, uint16_t length);
  // Take ownership, deleting the previous format.
  void SetParagraphFormat(DParaFormat* format);
  void SetCharacterFormat(DCharFormat* format);
  DParaFormat* GetParagraphFormat() const { return paraFormat; }
  DCharFormat* GetCharacterFormat() const { return charFormat; }
  BrmResult CreateOptionalPapx(IListInfoProvider* provider);
  BrmResult CreateOptionalChpx(IListInfoProvider* provider);
  BrmResult InterpretParagraphFormat(IListInfoProvider* provider);
  BrmResult InterpretCharacterFormat(IListInfoProvider* provider);
  // Equal in start value, number format, alignment, follower, text and both grpprls.
  bool operator==(const DListLevelWord& other) const;
  // generalErrInvalidParameter when a grpprl is longer than a record can describe.
  BrmResult CheckWritable() const;
  BrmResult WriteRgbxchNums(DStreamBuffer* buffer) const;
  void GetPlaceholderPositions(uint8_t* positions) const;
  BrmResult SerializeOut(DStreamBuffer* buffer) const;
  BrmResult SerializeIn(DStreamBuffer* buffer);
  // Replaces a grpprl by a copy.
  BrmResult SetParagraphGrpprl(const uint8_t* grpprl, uint16_t length);
  BrmResult SetCharacterGrpprl(const uint8_t* grpprl, uint16_t length);
  const uint8_t* GetParagraphGrpprl() const { return papx; }
  const uint8_t* GetCharacterGrpprl() const { return chpx; }
  uint16_t GetParagraphGrpprlLength() const { return papxLength; }
  uint16_t GetCharacterGrpprlLength() const { return chpxLength; }

  uint32_t startValue = 0;
  uint8_t numberFormat = 0;
  uint8_t alignment = 0;
  bool noRestart = false;
  uint8_t follower = 0;
  uint16_t linkedStyle = lists::kNoLinkedStyle;

 private:
  uint16_t textLength = 0;
  uint16_t* text = nullptr;
  DParaFormat* paraFormat = nullptr;
  DCharFormat* charFormat = nullptr;
  uint8_t* chpx = nullptr;
  uint8_t* papx = nullptr;
  uint16_t chpxLength = 0;
  uint16_t papxLength = 0;
};

}  // namespace lettrino
