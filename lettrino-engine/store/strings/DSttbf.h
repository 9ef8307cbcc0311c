// One string table of a word document, kept in the working copy of the table stream and edited there
// in place; every logged insertion or removal goes to the list object's change file.
//
// Two forms, little-endian, positions counted from the table's start:
//   extended: u16 0xFFFF, u16 count, u16 extra size; each entry u16 cch, cch UTF-16 units, extra bytes
//   8-bit:    u16 count, u16 extra size;               each entry u8 cch, cch bytes, extra bytes
// At load the whole table is walked once: a count, character count or extra size that runs past the
// table's length gives wdmErrUnknown, so nothing later walks outside it. Bytes after the last entry
// are kept as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "lettrino-engine/store/DListObject.h"

class DListenerManager;
class DStreamBuffer;

namespace lettrino {

class IFib;
class DStream;

class DSttbf : public DListObject {
 public:
  static constexpr uint16_t kExtendedMark = 0xFFFF;
  static constexpr uint32_t kExtendedHeader = 6;
  static constexpr uint32_t kNarrowHeader = 4;
  // The list-name table recorded this short holds nothing.
  static constexpr uint32_t kListNamesMinimum = 6;

  DSttbf() = default;
  ~DSttbf() override;

  // Binds the table of data kind `kind` through the file information block and reads its header.
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;
  uint32_t GetCount() override { return count; }
  uint32_t EntryCount() const { return count; }
  BrmResult Clear() override;
  BrmResult UnClear(ChangeType type) override;
  BrmResult InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) override;
  BrmResult RemoveEntryAtOffset(uint32_t offset, uint16_t length) override;
  BrmResult Flush() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

  // The position of entry n; for n at or past the count, the table's end with found false.
  BrmResult FindEntry(uint32_t n, uint32_t* position, bool* found = nullptr) const;
  // Inserts before entry n (at the end when n is not below the count) an entry of size bytes: the
  // characters (2 bytes each in the extended form) followed by the extra data.
  BrmResult InsertEntry(uint32_t n, uint32_t size, const uint8_t* data, bool log);
  BrmResult RemoveEntry(uint32_t n, bool log);
  // Writes an empty table for a kind that may be created (21, 37, 51, 91); other kinds succeed
  // without a table.
  BrmResult Create(bool extended);

  // Entry n's characters (UTF-16 units in the extended form, bytes in the 8-bit form) and its extra
  // data; wdmErrEntryIndexOutOfRange past the count.
  BrmResult GetEntry(uint32_t n, std::vector<uint8_t>* characters, std::vector<uint8_t>* extra) const;
  bool IsExtended() const { return extended; }
  uint16_t GetExtraSize() const { return extraSize; }
  bool HasTable() const { return !bytes.empty(); }
  // The table's bytes as they stand, header included (empty when there is no table).
  const std::vector<uint8_t>& GetBytes() const { return bytes; }

 protected:
  // Called after every insertion or removal at an offset; bookmark names mark the views' message.
  virtual void EntriesChanged() {}
  const DataLoadParams* GetParams() const { return params; }

 private:
  uint32_t HeaderSize() const { return extended ? kExtendedHeader : kNarrowHeader; }
  // The size of the entry at position, checked against the table.
  BrmResult EntrySize(uint32_t position, uint32_t* size) const;
  BrmResult ReadTable(uint32_t position, uint32_t length);
  BrmResult CheckEntries() const;
  // True when offset is where an entry starts or where the entries end.
  bool IsBoundary(uint32_t offset) const;
  BrmResult WriteCount(uint16_t value);
  BrmResult OpenBuffer(uint32_t position, uint32_t length);
  static bool Creatable(uint32_t kind);

  const DataLoadParams* params = nullptr;
  IFib* fib = nullptr;
  DStream* tableStream = nullptr;
  DListenerManager* listeners = nullptr;
  DStreamBuffer* buffer = nullptr;
  // The table's bytes as the stream holds them once the buffer is flushed.
  std::vector<uint8_t> bytes;
  bool extended = false;
  uint16_t count = 0;
  uint16_t extraSize = 0;
};

}  // namespace lettrino
