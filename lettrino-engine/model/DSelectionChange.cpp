/*
 * Keeps the selections of numbered changes in a file that can be walked in both directions. A
 * record carries its number and count at both ends, and ReadBounds checks the two copies against
 * each other before the walking and reading methods trust a record's length. Store writes at the
 * file position, SeekToChange and CheckSelectionStorage move that position to a record boundary,
 * and ReadStoredSelection loads the record next to it into a buffer this object owns. Load must
 * come before the first Store unless a file is bound directly, since Store may have to create the
 * file.
 */
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <cstdlib>
#include <new>

#include "lettrino-engine/model/DSelectionManager.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace selection_change {

constexpr unsigned kFrameSize = 8;  // {number, count} at each end of a record

// One selection takes 24 bytes and two take 32. ReadBounds limits the count before calling this,
// so a damaged count cannot overflow the result.
unsigned RecordSize(uint32_t count) { return 2 * kFrameSize + 8 * count; }

}  // namespace selection_change

DSelectionChange::~DSelectionChange() {
  ClearStoredSelection();
  delete file;
}

const char* DSelectionChange::GetFileName(SelectionChangeType kind) {
  return kind == kRedoSide ? "RSelChange.brm" : "SelChange.brm";
}

BrmResult DSelectionChange::OpenWorkingFile(bool create, VFile** opened) const {
  *opened = nullptr;
  if (extender == nullptr) return generalErrNotInitialized;
  auto* candidate = new (std::nothrow) VFile();
  if (candidate == nullptr) return wdmErrMemoryError;
  // The leading colons are needed to reach the free function, which this member of the same name
  // would otherwise hide.
  BrmResult result = ::OpenWorkingFile(extender, candidate, GetFileName(kind), idText, create);
  bool open = false;
  if (result == NO_ERROR) result = candidate->IsOpen(&open);
  // A file that is not open without an error is reported as success with a null file, which lets
  // Load accept a document that has no selection file yet.
  if (result != NO_ERROR || !open) {
    delete candidate;
    return result;
  }
  *opened = candidate;
  return NO_ERROR;
}

BrmResult DSelectionChange::Load(IPlatformExtender* platformExtender, const char* id, uint32_t resumeChange) {
  if (platformExtender == nullptr) return generalErrInvalidParameter;
  extender = platformExtender;
  // The pointer is kept, not the text, so the string must stay valid until a later Store has
  // created the file.
  idText = id;
  VFile* opened = nullptr;
  BrmResult result = OpenWorkingFile(false, &opened);
  if (result != NO_ERROR || opened == nullptr) return result;
  return BindFile(opened, resumeChange);
}

BrmResult DSelectionChange::UnLoad(bool remove) {
  if (file == nullptr) return NO_ERROR;
  BrmResult result = CloseWorkingFile(extender, file, remove);
  delete file;
  file = nullptr;
  return result;
}

BrmResult DSelectionChange::BindFile(VFile* newFile, uint32_t resumeChange) {
  delete file;
  // The file is owned from this point, so it stays bound even if one of the next steps fails.
  file = newFile;
  if (file == nullptr) return generalErrInvalidParameter;
  BrmResult result = file->SetBufferSize(kBufferSize);
  if (result != NO_ERROR) return result;
  return SeekToChange(resumeChange);
}

BrmResult DSelectionChange::PositionAndSize(unsigned* position, unsigned* size) const {
  BrmResult result = file->Tell(position);
  if (result == NO_ERROR) result = file->GetFileSize(size);
  // Rejecting a position past the end here lets the callers subtract it from the size without
  // wrapping. They check for a null file themselves.
  if (result == NO_ERROR && *position > *size) result = wdmErrFilePositionError;
  return result;
}

BrmResult DSelectionChange::ReadFileBytes(unsigned offset, unsigned count, unsigned char* bytes) const {
  unsigned read = 0;
  BrmResult result = file->ReadAt(offset, count, bytes, &read);
  // End of file and a short read become the same error, since either means that the record is not
  // completely there.
  if (result == vfileErrEOF || (result == NO_ERROR && read != count)) return wdmErrFilePositionError;
  return result;
}

BrmResult DSelectionChange::ReadBounds(bool backward, unsigned offset, unsigned size, RecordBounds* bounds) const {
  using selection_change::kFrameSize;
  // For a backward offset below 8 this wraps, but the next line returns before the value is used.
  const unsigned frameAt = backward ? offset - kFrameSize : offset;
  if (backward ? offset < kFrameSize : size - offset < kFrameSize) return wdmErrFilePositionError;
  unsigned char frame[kFrameSize];
  BrmResult result = ReadFileBytes(frameAt, kFrameSize, frame);
  if (result != NO_ERROR) return result;
  const DByteView view(frame, kFrameSize);
  // Leading frame {number, count}; trailing frame {count, number}.
  const uint32_t number = view.U32(backward ? 4 : 0);
  const uint32_t count = view.U32(backward ? 0 : 4);
  // The count comes from the file and must be limited before a length is computed from it.
  if (count > kMaxStoredSelections) return wdmErrFilePositionError;
  const unsigned length = selection_change::RecordSize(count);
  if (backward ? offset < length : size - offset < length) return wdmErrFilePositionError;
  // Going backward from offset 56 with a count of 2, the length is 32 and the record spans 24 to
  // 56.
  bounds->start = backward ? offset - length : offset;
  bounds->end = bounds->start + length;
  // The opposite frame is read into the same buffer and seen through the same view, which is why
  // number and count were copied out first. Its fields lie in the reverse order, so the offsets
  // are swapped.
  result = ReadFileBytes(backward ? bounds->start : bounds->end - kFrameSize, kFrameSize, frame);
  if (result != NO_ERROR) return result;
  const uint32_t otherNumber = view.U32(backward ? 0 : 4);
  const uint32_t otherCount = view.U32(backward ? 4 : 0);
  if (otherNumber != number || otherCount != count) return wdmErrFilePositionError;
  bounds->number = number;
  bounds->count = count;
  return NO_ERROR;
}

BrmResult DSelectionChange::Store(uint32_t changeNumber) {
  // An empty selection set leaves no record, so a change number can be absent from the file.
  if (manager == nullptr || manager->GetCount() == 0) return NO_ERROR;
  if (file == nullptr) {
    VFile* created = nullptr;
    BrmResult made = OpenWorkingFile(true, &created);
    if (made != NO_ERROR) return made;
    // If no file could be opened, created is null and BindFile turns that into an error.
    made = BindFile(created, 0);
    if (made != NO_ERROR) return made;
  }
  unsigned position = 0;
  unsigned size = 0;
  BrmResult result = PositionAndSize(&position, &size);
  if (result != NO_ERROR) return result;
  // The four bytes before the position are the number of the preceding record. If it equals
  // changeNumber, the selections stored first are kept and nothing is written.
  if (position >= 4) {
    unsigned char last[4];
    result = ReadFileBytes(position - 4, 4, last);
    if (result != NO_ERROR) return result;
    if (DByteView(last, 4).U32(0) == changeNumber) return NO_ERROR;
  }
  const uint32_t count = manager->GetCount();
  const unsigned length = selection_change::RecordSize(count);
  unsigned char* bytes = static_cast<unsigned char*>(std::malloc(length));
  if (bytes == nullptr) return wdmErrMemoryError;
  DByteWriter out(bytes, length);
  out.Put32(0, changeNumber);
  out.Put32(4, count);
  const DSelection* selections = manager->GetAll();
  for (uint32_t i = 0; i < count; ++i) {
    out.Put32(8 + 8 * i, selections[i].start);
    out.Put32(12 + 8 * i, selections[i].end);
  }
  // The closing frame mirrors the opening one, so the change number is the very last value, where
  // the duplicate check above and backward reads look for it.
  out.Put32(length - 8, count);
  out.Put32(length - 4, changeNumber);
  unsigned written = 0;
  result = file->Write(length, bytes, &written);
  std::free(bytes);
  if (result == NO_ERROR && written != length) result = wdmErrFilePositionError;
  return result;
}

BrmResult DSelectionChange::SeekToChange(uint32_t n) {
  if (file == nullptr) return NO_ERROR;
  if (n == 0) return file->Seek(0u);
  unsigned size = 0;
  BrmResult result = file->GetFileSize(&size);
  unsigned offset = 0;
  while (result == NO_ERROR && offset < size) {
    RecordBounds bounds{};
    result = ReadBounds(false, offset, size, &bounds);
    // With records 3, 5 and 9, n = 5 stops before record 5, n = 6 before record 9, and n = 10 runs
    // to the end. This relies on rising numbers; a damaged record ends the call with an error
    // before any seek.
    if (result != NO_ERROR || bounds.number >= n) break;
    offset = bounds.end;
  }
  if (result != NO_ERROR) return result;
  return file->Seek(offset);
}

BrmResult DSelectionChange::CheckSelectionStorage(bool backward, uint32_t n, bool* found) {
  if (found == nullptr) return generalErrInvalidParameter;
  *found = false;
  if (file == nullptr) return NO_ERROR;
  unsigned position = 0;
  unsigned size = 0;
  BrmResult result = PositionAndSize(&position, &size);
  if (result != NO_ERROR) return result;
  while (backward ? position > 0 : position < size) {
    RecordBounds bounds{};
    result = ReadBounds(backward, position, size, &bounds);
    if (result != NO_ERROR) return result;
    // With records 3, 5 and 9 and n = 5, a backward walk from the end stops just after record 5
    // and a forward walk from the start just before it. Either way ReadStoredSelection in the same
    // direction then reads that record. For n = 6 found stays false.
    if (backward ? bounds.number <= n : bounds.number >= n) {
      *found = bounds.number == n;
      break;
    }
    position = backward ? bounds.start : bounds.end;
  }
  return file->Seek(position);
}

BrmResult DSelectionChange::ReadStoredSelection(bool backward) {
  if (file == nullptr) return generalErrNotInitialized;
  unsigned position = 0;
  unsigned size = 0;
  BrmResult result = PositionAndSize(&position, &size);
  if (result != NO_ERROR) return result;
  RecordBounds bounds{};
  result = ReadBounds(backward, position, size, &bounds);
  if (result != NO_ERROR) return result;
  const unsigned length = bounds.end - bounds.start;
  unsigned char* bytes = static_cast<unsigned char*>(std::malloc(length));
  // The extra element keeps the size above zero for a record without selections, so a null pointer
  // can only mean that memory ran out.
  DSelection* selections = static_cast<DSelection*>(std::malloc(sizeof(DSelection) * (bounds.count + 1)));
  if (bytes == nullptr || selections == nullptr) result = wdmErrMemoryError;
  if (result == NO_ERROR) result = ReadFileBytes(bounds.start, length, bytes);
  if (result == NO_ERROR) {
    const DByteView view(bytes, length);
    for (uint32_t i = 0; i < bounds.count; ++i) selections[i] = DSelection{view.U32(8 + 8 * i), view.U32(12 + 8 * i)};
    // The old selection is dropped after the new one has been read completely, so a failed read
    // keeps it.
    ClearStoredSelection();
    stored = selections;
    storedCount = bounds.count;
    // The object owns the array now; clearing the local pointer keeps the free below from
    // releasing it.
    selections = nullptr;
    result = file->Seek(backward ? bounds.start : bounds.end);
  }
  std::free(bytes);
  std::free(selections);
  return result;
}

BrmResult DSelectionChange::GetStoredSelection(uint32_t* count, const DSelection** selections) const {
  // Null means that nothing has been loaded, which differs from a loaded record with a count of 0.
  // The array handed out stays owned here and is valid until the next successful read or clear.
  if (stored == nullptr) return generalErrInvalidParameter;
  if (count != nullptr) *count = storedCount;
  if (selections != nullptr) *selections = stored;
  return NO_ERROR;
}

void DSelectionChange::ClearStoredSelection() {
  std::free(stored);
  stored = nullptr;
  storedCount = kPositionNotSet;
}

BrmResult DSelectionChange::ValidateChangeFile(uint32_t currentChange, uint32_t changeCount) {
  // Equal numbers mean that no change is undone, so there is nothing to cut. With 5 of 8 changes
  // in effect, the file is truncated.
  if (currentChange == changeCount) return NO_ERROR;
  return TruncateChangeFile();
}

BrmResult DSelectionChange::FlushChangeFile() { return file == nullptr ? NO_ERROR : file->FlushBuffer(); }

BrmResult DSelectionChange::ResetChangeFile() {
  if (file == nullptr) return NO_ERROR;
  BrmResult result = file->SetFileSize(0);
  // The position may lie beyond the new end after emptying the file, so it is moved back to the
  // start.
  if (result == NO_ERROR) result = file->Seek(0u);
  return result;
}

BrmResult DSelectionChange::TruncateChangeFile() { return TruncateFile(file); }

}  // namespace lettrino
