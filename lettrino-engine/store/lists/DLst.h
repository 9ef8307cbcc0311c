// The list definitions of a document (data kind 73): a 16-bit count and that many 28-byte LSTF
// records in the working copy of the table stream, edited in place through a stream buffer. Every
// inserted definition is logged in "plcfLst.brm".
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/DListTable.h"
#include "lettrino-engine/store/lists/ListRecords.h"

namespace lettrino {

class DFib;
class DListFormatWord;
class DStream;

class DLst : public DListTable {
 public:
  DLst() = default;

  using DListObject::Load;
  virtual BrmResult Load(const DataLoadParams* params);

  uint32_t GetCount() override { return count; }
  BrmResult SetCount(uint16_t newCount);
  // Positions the buffer at the LSTF with that lsid; none gives wdmErrCorruptedLVLFData.
  BrmResult FindListByLsid(int32_t lsid);
  BrmResult GetLinkedStyle(int32_t lsid, uint32_t level, uint16_t* istd);
  // An index at or beyond the count reads nothing and succeeds.
  BrmResult GetList(uint32_t index, wdLSTF* lstf);
  BrmResult IsSimpleList(int32_t lsid, bool* simple);
  // Turns the simple list at index into a nine-level one in place (nothing logged): clears the flag
  // and gives levels 1-8 the linked style of level 0.
  BrmResult WidenSimpleList(uint32_t index);
  // Appends a definition for the format; lsid is 0 when the table could not be made.
  BrmResult WriteNewLst(const DListFormatWord* format, int32_t* lsid);
  BrmResult Create() override;

  BrmResult InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) override;
  BrmResult RemoveEntryAtOffset(uint32_t offset, uint16_t length) override;

 private:
  void Cleared() override { count = 0; }

  uint16_t count = 0;
};

}  // namespace lettrino
