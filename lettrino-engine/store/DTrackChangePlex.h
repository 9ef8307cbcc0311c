// The tracked-change plexes: range plexes over document CPs that divide the whole document into runs,
// each untracked (author index -1) or a revision with an author index (into the revision-author
// table) and a Word date-time. The insertion plex is stored under data kind 96, the deletion plex
// under 97; each ends with an untracked range one past the document's total text count, which the
// revision searches never report.
//
// Building: after the plex is loaded (or created empty with CreateBinaryPlex), the model walks the
// character runs in CP order, calls HandleStart and HandleEnd around each run that carries the
// plex's revision mark and closes the plex with AddClosingRange (total text count + 1).
//
// Edits: inserted text is never tracked (AddText cuts it out of a revision it lands in); a removal
// keeps the part of a revision before it. Every CP shift applied during a change is logged in the
// change file as an entry of type kReserved {u32 first CP index, i32 amount}, and undo and redo replay
// those entries in order with the others, so the plex comes back byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lettrino-engine/model/TrackChangeRanges.h"
#include "lettrino-engine/store/DRangePlex.h"

namespace lettrino {

// One range's entry, memory form.
struct TrackChangeEntry {
  int32_t author;     // kUntrackedAuthor: not a revision
  uint32_t dateTime;  // Word date-time layout (DecodeWordDateTime)
};

class DTrackChangePlex : public DRangePlex, private ITrackChangeRanges {
 public:
  static constexpr uint32_t kInsertionKind = 96;
  static constexpr uint32_t kDeletionKind = 97;

  uint32_t GetTrackKind() const { return trackKind; }

  // Loads the plex of this class's kind (another kind gives generalErrInvalidParameter) and checks
  // it: CP 0 first, CPs never decreasing, the last not past the document's total text count + 1,
  // authors -1 or more. Damaged data leaves the plex empty and gives wdmErrUnknown. LoadFrom reads
  // with another file information block than the load context's; LoadStored checks bytes alone.
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;
  BrmResult Load(const DataLoadParams* params) { return Load(params, trackKind); }
  BrmResult LoadFrom(IFib* block, const DataLoadParams* params);
  BrmResult LoadStored(const uint8_t* bytes, size_t size);
  // Places an empty 8-byte plex in the table stream, records it in the file information block and
  // loads it from there, ready for HandleStart and HandleEnd.
  BrmResult CreateBinaryPlex(IFib* block, const DataLoadParams* params);

  // Building: the new nesting count; HandleEnd appends a range when the outermost mark closes.
  int32_t HandleStart(uint32_t cp, int32_t author, uint32_t dateTime);
  BrmResult HandleEnd(uint32_t cp);
  // Appends an untracked range up to end when the plex is empty or its last range ends before it.
  BrmResult AddClosingRange(uint32_t end);

  // The tracking flag of new text; the author is kept when on, kUntrackedAuthor when off.
  void SetTrackChanges(bool on, int32_t author);
  bool IsTrackingChanges() const { return tracking; }
  int32_t GetTrackingAuthor() const { return trackingAuthor; }

  // Searches (null outs give generalErrInvalidParameter; no revision wdmErrErrNoRevision).
  BrmResult IsTracked(uint32_t index, bool* tracked);
  BrmResult HasTrackedChange(bool* has);
  BrmResult FindNextTracked(uint32_t index, uint32_t* found);
  BrmResult FindPreviousTracked(uint32_t index, uint32_t* found);
  BrmResult GetNextTracked(uint32_t cp, uint32_t* next);
  BrmResult GetPreviousTracked(uint32_t cp, uint32_t* previous);
  BrmResult GetRevisionStartCp(uint32_t cp, uint32_t* start);
  BrmResult GetRevisionEndCp(uint32_t cp, uint32_t* end);
  // Author index, start, length and date of the revision at the CP (the model adds kind and name).
  BrmResult GetRevision(uint32_t cp, TrackChangeRevision* revision);

  // Inserted text is never tracked; a removal keeps the part of a revision before it.
  BrmResult AddText(uint32_t cp, int32_t count) override;
  BrmResult RemoveText(uint32_t first, uint32_t end) override;

  BrmResult StartChange() override;
  BrmResult EndChange() override;
  // During a change the pending shift is logged before it is applied; a failure to log it is
  // reported by EndChange.
  void ShiftOffsets() override;
  BrmResult UndoChange(const ChangeEntry& change) override;
  BrmResult RedoChange(const ChangeEntry& change) override;
  // Shifts come back through the logged entries; a plex without a change file undoes the change's
  // shift as any range plex does.
  BrmResult UndoShift(uint32_t cp, int32_t amount) override;

 protected:
  explicit DTrackChangePlex(uint32_t kind) : trackKind(kind) {}

 private:
  // ITrackChangeRanges over the plex's ranges.
  uint32_t GetRangeCount() override { return GetCount(); }
  BrmResult GetRange(uint32_t index, TrackChangeRange* range) override;
  BrmResult FindRange(uint32_t cp, uint32_t* index) override;
  BrmResult AppendRange(const TrackChangeRange& range) override;

  BrmResult CheckStoredRanges() const;
  BrmResult SaveShiftToChangeFile(uint32_t index, int32_t amount);
  // The logged shift of a reserved entry, applied forward or backward.
  BrmResult ReplayShift(const ChangeEntry& change, bool undo);

  uint32_t trackKind;
  DTrackChangeBuilder builder;
  bool tracking = false;
  int32_t trackingAuthor = kUntrackedAuthor;
  bool changing = false;
  // The first failure to log a shift of the open change, which EndChange reports.
  BrmResult shiftLogResult = NO_ERROR;
};

class DTrackInsertPlex : public DTrackChangePlex {
 public:
  DTrackInsertPlex() : DTrackChangePlex(kInsertionKind) {}
};

class DTrackDeletePlex : public DTrackChangePlex {
 public:
  DTrackDeletePlex() : DTrackChangePlex(kDeletionKind) {}
};

}  // namespace lettrino
