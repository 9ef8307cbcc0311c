// One of the two selection change files of a word document: the selections that belong to each
// change, so that undo (the undo side, "SelChange.brm") and redo (the redo side, "RSelChange.brm") can
// put the selection back. Records, in increasing change number, read forwards and backwards:
// {change number, n, n pairs {start, end}, n, change number}, little-endian. The file position is
// the boundary between the changes undone and those not undone.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DSelection.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;
class VFile;

namespace lettrino {

class DSelectionManager;

class DSelectionChange {
 public:
  enum SelectionChangeType : uint32_t { kUndoSide = 0, kRedoSide = 1 };
  static constexpr unsigned kBufferSize = 512;
  // A stored record never holds more selections than a selection set.
  static constexpr uint32_t kMaxStoredSelections = 1000;

  DSelectionChange(SelectionChangeType kind, DSelectionManager* manager) : kind(kind), manager(manager) {}
  ~DSelectionChange();
  DSelectionChange(const DSelectionChange&) = delete;
  DSelectionChange& operator=(const DSelectionChange&) = delete;

  // The working file's name behind the document id.
  static const char* GetFileName(SelectionChangeType kind);
  SelectionChangeType GetKind() const { return kind; }

  // Opens the working file idText + the kind's name when it exists and finds change resumeChange;
  // a missing file is made by the first Store.
  BrmResult Load(IPlatformExtender* platformExtender, const char* idText, uint32_t resumeChange);
  // Closes the file, deleting it when asked.
  BrmResult UnLoad(bool remove);
  // Takes an open file (ownership passes even on failure), gives it its buffer and finds change
  // resumeChange.
  BrmResult BindFile(VFile* newFile, uint32_t resumeChange);
  VFile* GetFile() const { return file; }

  // Stores the current selections under changeNumber, once.
  BrmResult Store(uint32_t changeNumber);
  // From the start, to the first record numbered n or more, or to the end.
  BrmResult SeekToChange(uint32_t n);
  // Walks from the position to the boundary where change n is, or would be; found when it is there.
  BrmResult CheckSelectionStorage(bool backward, uint32_t n, bool* found);
  // Reads the record ending (backward) or starting at the position and steps over it.
  BrmResult ReadStoredSelection(bool backward);
  BrmResult GetStoredSelection(uint32_t* count, const DSelection** selections) const;
  void ClearStoredSelection();

  // Cuts the redo-side history at the position when changes were undone.
  BrmResult ValidateChangeFile(uint32_t currentChange, uint32_t changeCount);
  BrmResult FlushChangeFile();
  BrmResult ResetChangeFile();
  BrmResult TruncateChangeFile();

 private:
  struct RecordBounds {
    uint32_t number;
    uint32_t count;
    unsigned start;
    unsigned end;
  };
  // The record that starts (forward) or ends (backward) at offset, checked against the file: both
  // copies of its number and count agree, the count is at most 1000, and it lies inside the file.
  BrmResult ReadBounds(bool backward, unsigned offset, unsigned size, RecordBounds* bounds) const;
  BrmResult ReadFileBytes(unsigned offset, unsigned count, unsigned char* bytes) const;
  BrmResult PositionAndSize(unsigned* position, unsigned* size) const;
  // Points a new file object at the working file; made and opened when create is set, else opened
  // when it exists (*file stays null when it does not).
  BrmResult OpenWorkingFile(bool create, VFile** opened) const;

  SelectionChangeType kind;
  DSelectionManager* manager;
  VFile* file = nullptr;
  IPlatformExtender* extender = nullptr;
  const char* idText = nullptr;
  uint32_t storedCount = kPositionNotSet;
  DSelection* stored = nullptr;
};

}  // namespace lettrino
