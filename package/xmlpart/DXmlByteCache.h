// The byte offset, in its story part's XML, of every paragraph of a word document's stories: entry i
// is where paragraph i begins. The table lives in a range of the document's table stream behind a
// stream buffer, so it takes no memory.
//
// Every edit shifts the offsets behind it; typing shifts every later paragraph once per keystroke.
// Shifts are therefore kept pending (at most two ranges: entries first..last whose value is at least
// threshold move by delta) and applied to an entry as it is read; the table itself is rewritten only
// when an operation needs it. A shift that continues the pending one of the same entries (as typing
// does) merges into it.
//
// Undo and redo go through a change file of the cache's own ("xmlByteCache.brm"): one block per
// document change that changed the table, header (change number, entry count), entries written as
// type byte, fields, type byte (so that the file reads backwards too), trailer (the header again).
// Its position is the document's undo point. After a crash the file is outside input: walks stop
// with generalErrUnknownError at the file's ends, at a type byte that does not match and at an
// unknown entry type.
#pragma once

#include <cstdint>
#include <string>

#include "lettrino-engine/store/DDataObject.h"
#include "platform/core/VFile.h"

class DStreamBuffer;
class IPlatformModelExtender;

namespace lettrino {

struct DataLoadParams;

class DXmlByteCache : public DDataObject {
 public:
  enum EntryType : uint8_t { kInsert = 0, kDelete = 1, kUpdate = 2, kShift = 3 };
  static constexpr uint32_t kPlaceholder = 0x7FFE7FFE;
  static constexpr uint32_t kChangeFileBufferSize = 512;
  static constexpr uint32_t kBufferFill = 75;

  DXmlByteCache() = default;
  ~DXmlByteCache() override;
  DXmlByteCache(const DXmlByteCache&) = delete;
  DXmlByteCache& operator=(const DXmlByteCache&) = delete;

  // The table is the range the FIB slot names in the table stream.
  BrmResult Load(const DataLoadParams* params, unsigned slot);
  // The same for a table at a known range of a stream; the other members of params are used.
  BrmResult LoadRange(IBrmShiftStream* stream, uint32_t position, uint32_t length, const DataLoadParams* params,
                      unsigned slot);

  BrmResult GetEntry(uint32_t index, uint32_t* value);
  BrmResult UpdateEntry(uint32_t index, uint32_t value);
  BrmResult InsertEntry(uint32_t index, uint32_t value);
  BrmResult DeleteEntry(uint32_t index);
  // While parsing: not journalled, pending shifts untouched.
  BrmResult AppendEntry(uint32_t value);
  BrmResult ShiftOffsets(uint32_t first, uint32_t last, uint32_t threshold, int32_t delta);
  BrmResult ShiftAllCachedRanges();
  uint32_t GetCount() const { return count; }
  uint32_t GetPendingCount() const { return pendingCount; }

  BrmResult UnLoad(bool discard) override;
  BrmResult Flush() override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  BrmResult ShiftDataPosition(unsigned offset, int delta, const IBrmShiftStream* stream) override;

 private:
  struct Range {
    uint32_t first;
    uint32_t last;
    uint32_t threshold;
    int32_t delta;
  };
  struct Entry {
    uint8_t type;
    uint32_t fields[4];
  };

  static uint32_t FieldCount(uint8_t type);
  BrmResult ReadStored(uint32_t index, uint32_t* value);
  BrmResult WriteStored(uint32_t index, uint32_t value);
  BrmResult PerformShift(uint32_t first, uint32_t last, uint32_t threshold, int32_t delta);
  BrmResult Log(const Entry& entry);
  BrmResult TerminateExtendedChange();
  BrmResult Apply(const Entry& entry, bool undo);
  BrmResult ReadEntryAt(uint32_t offset, bool backwards, Entry* entry, uint32_t* size);
  BrmResult ReadPair(uint32_t offset, uint32_t* number, uint32_t* entries);
  BrmResult SeekToChange(uint32_t number);
  bool ChangeFileOpen();

  DStreamBuffer* buffer = nullptr;
  const IBrmShiftStream* tableStream = nullptr;
  IPlatformModelExtender* extender = nullptr;
  std::string prefix;
  uint32_t count = 0;
  VFile changeFile;
  uint32_t filePosition = 0;  // the undo point
  uint32_t headerPosition = 0;
  uint32_t loggedEntries = 0;
  uint32_t changeNumber = 0;  // changes applied, as the model counts them
  bool tracking = true;
  Range pending[2] = {};
  uint32_t pendingCount = 0;
};

}  // namespace lettrino
