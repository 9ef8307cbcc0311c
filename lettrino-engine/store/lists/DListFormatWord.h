// The list format of the Word 97-2003 model: nine levels (DListLevelWord), built from the
// predefined lists or read from the document's level data, and serialised as nine LVL records.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/IListFormat.h"
#include "package/DVector.h"

class DStreamBuffer;

namespace lettrino {

class DListLevelWord;
class IListInfoProvider;

class DListFormatWord : public IListFormat {
 public:
  DListFormatWord() = default;
  DListFormatWord(const DListFormatWord&) = delete;
  DListFormatWord& operator=(const DListFormatWord&) = delete;

  uint32_t AddRef() override;
  // Destroys the object when the last reference goes; the new count.
  uint32_t Release() override;
  BrmResult GetNumberFormatType(uint32_t level, uint8_t* numberFormat) const override;
  bool operator==(const IListFormat& other) const override;
  BrmResult GetPreviewString(uint32_t level, uint32_t count, VString* text) const override;
  BrmResult GetParaFormat(uint32_t level, DParaFormat** format) const override;
  BrmResult GetCharFormat(uint32_t level, DCharFormat** format) const override;
  ltn_list_format_type GetListFormatType() const override { return type; }

  BrmResult SetLinkedStyle(uint32_t level, uint16_t istd);
  BrmResult GetLinkedStyle(uint32_t level, uint16_t* istd) const;
  BrmResult GetSize(uint32_t* size) const;
  // generalErrInvalidParameter when a level cannot be written as a record.
  BrmResult CheckWritable() const;
  BrmResult SerializeOut(DStreamBuffer* buffer) const;
  BrmResult SerializeIn(DStreamBuffer* buffer);
  BrmResult CreateBulletedList(IListInfoProvider* provider, uint32_t style);
  BrmResult CreateNumberedList(IListInfoProvider* provider, uint32_t style);
  BrmResult CreateOutlineNumberedList(IListInfoProvider* provider, uint32_t style);
  BrmResult InterpretOptionalListFormatting(IListInfoProvider* provider);
  BrmResult InterpretRequiredListFormatting(IListInfoProvider* provider);
  void ClearListLevels();
  // Takes ownership of the level, also when appending fails.
  BrmResult AppendLevel(DListLevelWord* level);

  uint32_t GetLevelCount() const { return levels.GetCount(); }
  // Null beyond the levels.
  DListLevelWord* GetLevel(uint32_t level) const;
  bool FormatsGiven() const { return formatsGiven; }

 protected:
  ~DListFormatWord() override;

 private:
  BrmResult CreatePredefinedList(IListInfoProvider* provider, uint32_t style, ltn_list_format_type listType);

  bool formatsGiven = false;
  DVector<DListLevelWord*> levels;
  uint32_t referenceCount = 1;
  ltn_list_format_type type = kListFormatCustom;
};

}  // namespace lettrino
