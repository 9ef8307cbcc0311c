// The base of a document's three list tables (definitions, levels and overrides): a region of the
// working copy of the table stream, read and edited in place through one stream buffer whose region
// follows the moves of the stream's bytes.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DListObject.h"

class DListenerManager;
class DStreamBuffer;

namespace lettrino {

class DFib;
class DStream;

class DListTable : public DListObject {
 public:
  DListTable() = default;
  ~DListTable() override;

  // Makes an empty table in new space of the table stream.
  virtual BrmResult Create() = 0;

  // The table's bytes in the stream; 0 without a table.
  uint32_t GetDataLength() const;
  // Where the table starts in the table stream; 0 without a buffer.
  uint32_t GetOrigin() const;

  BrmResult Flush() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;
  // Removes every byte of the table (a table never loaded or without bytes stays as it is).
  BrmResult Clear() override;
  // The undone removal of the last entry makes the table again, empty.
  BrmResult UnClear(ChangeType type) override;

 protected:
  // The list object's load for the table's kind, keeping the load context's file information block,
  // table stream and listener manager (none of the first two: generalErrNULLPointer).
  BrmResult LoadTable(const DataLoadParams* params, uint32_t kind);
  // Points the buffer at length bytes of the table stream from position.
  BrmResult BindBuffer(uint32_t position, uint32_t length);
  // Points the buffer at the stored table of the loaded kind, checked against the stream: a table no
  // longer than its count field (countSize bytes) is none, and the block then names none.
  BrmResult BindStoredTable(uint32_t countSize, uint32_t* position, uint32_t* length);
  // Writes a 16-bit count at the table's start.
  BrmResult WriteCount(uint16_t count);
  // After Clear removed the table's bytes: the table's own counts and indexes go.
  virtual void Cleared() = 0;

  DStreamBuffer* buffer = nullptr;
  DFib* fib = nullptr;
  DStream* tableStream = nullptr;
  DListenerManager* listeners = nullptr;
};

}  // namespace lettrino
