// The change file of a stored structure: a working file, named after the structure's data kind, in
// which the changes that touched the structure leave their records for undo and redo to replay.
//
// A record of the list objects, plexes and formatting pages is {u32 change number, u32 entry count},
// the entries, {u32 entry count, u32 change number}, little-endian; the leading pair is 0x7FFE7FFE
// until the change ends. The entries are the structure's own; the piece table writes its records
// without the pairs and uses only the file's opening, binding and housekeeping here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/ResultCodes.h"

class IPlatformExtender;
class VFile;

namespace lettrino {

class DGenericChange;

class DChangeFile {
 public:
  static constexpr uint32_t kPlaceholder = 0x7FFE7FFE;
  static constexpr uint32_t kPairSize = 8;

  // bufferSize bytes of the file are buffered once it is open.
  explicit DChangeFile(unsigned bufferSize = 512) : bufferSize(bufferSize) {}
  ~DChangeFile();
  DChangeFile(const DChangeFile&) = delete;
  DChangeFile& operator=(const DChangeFile&) = delete;

  // Where the file lives: the extender that binds working files, the document's prefix (not owned)
  // and the file's name.
  void Place(IPlatformExtender* extender, const char* prefix, const char* name);
  // Opens the placed file read-write, creating it empty first when create is set. A file that is not
  // there is no error and leaves the change file closed. Without an extender (nothing placed) the
  // file cannot be bound: generalErrNotInitialized.
  BrmResult Open(bool create);
  // Takes an open file in place of the placed one (ownership passes even on failure).
  BrmResult Adopt(VFile* file);
  // Closes the file; with remove set the working file goes too. A closed change file gives 0.
  BrmResult Close(bool remove);
  bool IsOpen() const { return open; }
  // The file, or null when none was opened or adopted.
  VFile* File() const { return file; }

  // The change log's current change number and change count (its save state's).
  static BrmResult ChangeNumbers(const DGenericChange* changes, uint32_t* current, uint32_t* count);
  // A change starts: a record left open is forgotten, and when changes were undone (the current
  // number is below the count) the file is cut at its position, dropping the undone records.
  BrmResult StartRecord(const DGenericChange* changes);
  // Before an entry of the active change is written: the change's first entry opens its record.
  BrmResult BeginEntry();
  // After an entry of the active change was written in full.
  void EntryWritten() { ++entries; }
  // Entries of the active change logged so far, and where its record starts.
  uint32_t EntryCount() const { return entries; }
  uint32_t RecordPosition() const { return recordPosition; }
  // Takes back the last count entries (the file is then cut at the position the caller left); the
  // last one taken back removes the record's leading pair too.
  BrmResult ForgetEntries(uint32_t count);
  // The active change's record is left as it stands, unclosed.
  void DropRecord() {
    recordOpen = false;
    entries = 0;
  }
  // The change ends: a record with entries gets its change number and count at both ends.
  BrmResult EndRecord(const DGenericChange* changes);

  // Positions the file at the first record numbered changeNumber or more, or at its end. skipEntry
  // moves over the entry at the position; its vfileErrEOF ends the search at the file's end.
  BrmResult SeekToChange(uint32_t changeNumber, const std::function<BrmResult()>& skipEntry);
  // Moves the position back by bytes; before the start is damage (wdmErrUnknown).
  BrmResult StepBack(uint32_t bytes);

  BrmResult Flush();
  // Empties the file and moves to its start.
  BrmResult Reset();
  // Cuts the file at its position.
  BrmResult Truncate();

  // The end of the file inside a record means a damaged change file (wdmErrUnknown).
  static BrmResult Damaged(BrmResult result);

 private:
  IPlatformExtender* extender = nullptr;
  const char* prefix = nullptr;
  std::string name;
  unsigned bufferSize;
  VFile* file = nullptr;
  bool open = false;
  bool recordOpen = false;
  uint32_t recordPosition = 0;
  uint32_t entries = 0;
};

}  // namespace lettrino
