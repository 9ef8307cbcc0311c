// A plex: n + 1 character positions (CPs) and n fixed-size entries of one data kind, kept in the table
// stream where the file information block says. The plex is read whole at load (every length checked
// against the stream), edited in memory with its CP shifts kept pending until they are needed, and
// written back at Flush. Every edit made while a change is active is logged in the plex's change file
// (the kind's name + ".brm") so that undo and redo replay it in the right order relative to the
// change's own CP shift.
//
// Change file: one record per change that touched the plex, {u32 change number, u32 entry count}, the
// entries, {u32 entry count, u32 change number}; the leading pair is 0x7FFE7FFE until the change ends.
// An entry is its type byte, a payload fixed by the type, and the type byte again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lettrino-engine/store/DChangeFile.h"
#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/store/PlexLayout.h"

class VFile;

namespace lettrino {

class DDataChangeMessage;
class DDomainManager;
class DGenericChange;
class DStream;
class IFib;
struct DataLoadParams;

class DPlex : public DDataObject {
 public:
  enum ChangeType : uint8_t {
    kInserted = 0,
    kDeleted = 1,
    kDataBeforeShift = 2,
    kDataAfterShift = 3,
    kOffsetChanged = 4,
    kReserved = 5,
  };
  static constexpr uint32_t kNotSet = DChangeFile::kPlaceholder;
  // The data kind of a plex not loaded yet.
  static constexpr uint32_t kNoKind = 93;

  // One entry of the change file, its entries in memory form.
  struct ChangeEntry {
    ChangeType type = kInserted;
    uint32_t index = 0;
    uint32_t cp = 0;     // inserted or deleted entry's CP; the old CP of an offset change
    uint32_t newCp = 0;  // offset changes
    std::vector<uint8_t> entry;     // inserted, deleted or old entry
    std::vector<uint8_t> newEntry;  // data changes
    uint8_t reserved[8] = {};
  };

  DPlex() = default;
  ~DPlex() override = default;
  DPlex(const DPlex&) = delete;
  DPlex& operator=(const DPlex&) = delete;

  // Reads the plex of that kind from the table stream (position and length from the file information
  // block) and opens its change file, when there is one, at the load context's change number. Bytes
  // outside the table stream give wdmErrUnknown.
  virtual BrmResult Load(const DataLoadParams* params, uint32_t kind);
  // The same with another file information block than the load context's.
  BrmResult LoadFrom(IFib* block, const DataLoadParams* params, uint32_t kind);
  // The plex from its stored bytes alone: a length below 4 holds no entries, a length that is not
  // 4 + n (stored size + 4) only its whole entries; CPs are taken as they stand.
  BrmResult LoadStored(uint32_t kind, const uint8_t* bytes, size_t size);
  // Takes an open change file (ownership passes even on failure) and seeks to changeNumber.
  BrmResult BindChangeFile(VFile* file, uint32_t changeNumber);
  void SetGenericChange(DGenericChange* change) { genericChange = change; }
  void SetDomainManager(DDomainManager* manager) { domains = manager; }
  void SetFib(IFib* block) { fib = block; }

  // Appends count entries (memory form; zeros when entries is null) with count + 1 CPs: the first
  // takes the old final CP's place (or starts an empty plex), the last becomes the final CP.
  virtual BrmResult AppendRawData(uint32_t count, const uint32_t* cps, const void* entries);
  virtual BrmResult AddText(uint32_t cp, int32_t count) = 0;
  virtual BrmResult RemoveText(uint32_t first, uint32_t end) = 0;
  // Applies the pending shift (plexes that log their shifts replace it).
  virtual void ShiftOffsets();
  // Writes the CPs a structure of this kind starts with (nothing for kinds that start empty).
  BrmResult Create();
  BrmResult UnClear() { return Create(); }
  // True for the kinds Create knows how to start.
  bool CanCreate() const;
  BrmResult Clear();
  virtual BrmResult InsertAt(uint32_t index, uint32_t cp, const void* entry) = 0;
  virtual BrmResult DeleteAt(uint32_t index) = 0;
  virtual BrmResult UndoChange(const ChangeEntry& change);
  virtual BrmResult RedoChange(const ChangeEntry& change);
  virtual BrmResult UndoInsert(uint32_t index, uint32_t cp) = 0;
  virtual BrmResult UndoDelete(uint32_t index, uint32_t cp, const void* entry) = 0;
  virtual BrmResult UndoShift(uint32_t cp, int32_t amount) = 0;
  virtual BrmResult UndoData(uint32_t index, const void* entry) = 0;
  virtual BrmResult UndoOffset(uint32_t index, uint32_t cp) = 0;

  // Logging one entry of the active change (entries in memory form).
  BrmResult AddInsertChange(uint32_t index, uint32_t cp, const void* entry);
  BrmResult AddDeleteChange(uint32_t index, uint32_t cp, const void* entry);
  BrmResult AddDataChange(uint32_t index, const void* oldEntry, const void* newEntry, bool afterShift);
  BrmResult AddOffsetChange(ChangeType type, uint32_t index, uint32_t oldCp, uint32_t newCp);
  // An entry of type kReserved: 8 bytes that only the plex kind that logs them reads back.
  BrmResult AddReservedChange(const uint8_t (&payload)[8]);

  // True when the plex follows edits of the current story.
  bool CheckForChangeDomainSupport() const;

  BrmResult UnLoad(bool remove) override;
  BrmResult Flush() override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

  // The plex as Flush writes it.
  std::vector<uint8_t> Serialize();
  // Positions the change file at the first record numbered changeNumber or more (or its end).
  BrmResult SeekToChange(uint32_t changeNumber);

  uint32_t GetCount() const { return count; }
  // False for a plex without bytes (not even its final CP).
  bool HasPositions() const { return !cps.empty(); }
  uint32_t GetDataKind() const { return kind; }
  uint32_t GetStoredSize() const { return layout.storedSize; }
  uint32_t GetMemorySize() const { return layout.memorySize; }
  bool IsStoryRelative() const { return layout.story != kDomainNone; }
  DomainType GetStory() const { return layout.story; }
  bool HasChangeFile() const { return changes.IsOpen(); }
  VFile* GetChangeFile() { return changes.File(); }
  uint32_t GetPendingIndex() const { return pendingIndex; }
  int32_t GetPendingAmount() const { return pendingAmount; }
  // CP index with the pending shift; index ≤ n unchecked.
  uint32_t Cp(uint32_t index) const;

 protected:
  // Raw access for the readings of the positions; indexes are checked by the callers.
  void SetRawCp(uint32_t index, uint32_t cp);
  void ReadEntry(uint32_t index, void* memory) const;
  void WriteEntry(uint32_t index, const void* memory);
  // Inserts a CP at cpIndex and an entry (memory form, zeros when null) at entryIndex; n + 1.
  BrmResult InsertRaw(uint32_t cpIndex, uint32_t cp, uint32_t entryIndex, const void* entry);
  // Removes CP cpIndex and entry entryIndex; n − 1.
  void EraseRaw(uint32_t cpIndex, uint32_t entryIndex);
  // A pending shift of amount from CP index on: at the same index amounts add, another index applies
  // the old shift first (or, where shifts stay pending, only between the two indexes).
  void StoreCpShift(uint32_t index, int32_t amount);
  void DropPendingShift() { pendingIndex = kNotSet, pendingAmount = 0; }
  // For a plex that never logs its shifts as they apply (see shiftsStayPending).
  void KeepShiftsPending() { shiftsStayPending = true; }
  // A document CP of the general change log in the plex's own count.
  uint32_t ToPlexCp(uint32_t documentCp) const;
  DDataChangeMessage* GetDataChangeMessage() const { return dataChange; }
  DDomainManager* GetDomainManager() const { return domains; }
  IFib* GetFib() const { return fib; }
  int32_t GetUndoAdjustment() const { return undoAdjustment; }
  bool indexLogged = false;
  // The change file and the active change's record in it.
  DChangeFile& Changes() { return changes; }
  // Reads the entry in front of the change file's position, leaving the position at its start.
  BrmResult ReadChangeBackward(ChangeEntry* change);
  BrmResult ReadChangeForward(ChangeEntry* change);

 private:
  // Sets the kind and sizes the arrays for `size` stored bytes: *n whole entries (none below 4 bytes).
  BrmResult SizeStored(uint32_t kind, size_t size, size_t* n);
  // Reads the n + 1 CPs and n entries stored at position straight into the sized arrays.
  BrmResult ReadStored(DStream* stream, uint32_t position, size_t n);
  BrmResult BeginEntry(ChangeType type);
  BrmResult EndEntry(ChangeType type);
  BrmResult WriteStored(const void* memory);
  uint32_t PayloadSize(ChangeType type) const;
  BrmResult DecodePayload(ChangeType type, const uint8_t* payload, ChangeEntry* change) const;
  // Moves the change file over the entry at its position.
  BrmResult SkipEntry();
  // The change's CP shift (start, amount) in the plex's count, when the log's record moves text.
  bool ChangeShift(bool undo, uint32_t* cp, int32_t* amount) const;
  BrmResult ApplyChangeShift(bool undo);
  uint32_t CreatedCp(uint32_t value) const;
  bool CreatedCps(std::vector<uint32_t>* created) const;

  PlexLayout layout;
  uint32_t kind = kNoKind;
  uint32_t count = 0;
  std::vector<uint32_t> cps;      // n + 1, or none for a plex without bytes
  std::vector<uint8_t> entries;   // n × stored size, stored form
  IFib* fib = nullptr;
  DDomainManager* domains = nullptr;
  DGenericChange* genericChange = nullptr;
  DDataChangeMessage* dataChange = nullptr;
  DStream* tableStream = nullptr;
  uint32_t storedPosition = 0;
  uint32_t storedLength = 0;
  bool bound = false;  // read from the table stream, written back there
  // CPs or entries differ from the bytes at storedPosition: a flush writes only then.
  bool changed = false;
  DChangeFile changes;
  int32_t undoAdjustment = 0;
  uint32_t pendingIndex = kNotSet;
  int32_t pendingAmount = 0;
  // A plex that never logs its shifts as they apply keeps one pending past the change's end: edits
  // one after another move only the positions between them, not every one after each.
  bool shiftsStayPending = false;
};

}  // namespace lettrino
