/*
 * Keeps a table of n + 1 character positions with n fixed-size entries, laid out as the table
 * stream stores it: the CPs first, then the entries. A load fills both arrays from the stream,
 * edits change them in place, and Flush writes them back and points the FIB at them. A CP shift
 * can wait as one index and one amount, so the raw array is wrong from that index on until
 * ShiftOffsets runs. Edits are logged as entries between StartChange and EndChange, and Undo and
 * Redo replay those entries around the shift that the document change itself causes.
 */
#include "lettrino-engine/store/DPlex.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <cstring>
#include <new>
#include <string>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/IFib.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace {

// PayloadSize gives this for a type byte it does not know. It has to be tested before the type
// bytes are added to it, because adding 1 or 2 would wrap to a tiny size.
constexpr uint32_t kNoPayload = 0xFFFFFFFF;

// Writes the low byte first whatever the machine's byte order is, which matches how ReadStored
// puts the CPs together.
void PutPlex32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// --- loading and writing back -----------------------------------------------------------------

BrmResult DPlex::Load(const DataLoadParams* params, uint32_t dataKind) {
  if (params == nullptr) return generalErrInvalidParameter;
  return LoadFrom(params->FileInformation(), params, dataKind);
}

// Reads the plex before it takes over the block and the stream, so a failed read leaves the
// binding fields as they were. A stored length below 4 cannot hold even one CP and gives an empty
// but bound plex.
BrmResult DPlex::LoadFrom(IFib* block, const DataLoadParams* params, uint32_t dataKind) {
  if (block == nullptr || params == nullptr || params->tableStream == nullptr) return generalErrInvalidParameter;
  const uint32_t position = block->GetDataPos(dataKind);
  const uint32_t length = block->GetDataLength(dataKind);
  unsigned streamSize = 0;
  BrmResult result = params->tableStream->GetSize(&streamSize);
  if (result != NO_ERROR) return result;
  // The sum is made in 64 bits: position 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits
  // and pass the test.
  if (uint64_t{position} + length > streamSize) return wdmErrUnknown;
  // The stored bytes go straight into the arrays: a large plex is in memory once.
  size_t n = 0;
  result = SizeStored(dataKind, length, &n);
  if (result == NO_ERROR && length >= 4) result = ReadStored(params->tableStream, position, n);
  if (result != NO_ERROR) return result;
  fib = block;
  domains = params->domainManager;
  genericChange = params->genericChange;
  dataChange = params->dataChangeMessage;
  tableStream = params->tableStream;
  storedPosition = position;
  storedLength = length;
  bound = true;
  // SizeStored clears the old content, which marks a plex that held CPs as changed. What is now in
  // memory equals the stream, so the mark is taken back.
  changed = false;
  const std::string name = std::string(layout.changeName) + ".brm";
  changes.Place(params->extender, params->workingFilePrefix, name.c_str());
  result = changes.Open(false);
  return result == NO_ERROR ? SeekToChange(params->changeNumber) : result;
}

// Works out n from the byte size and sizes both arrays, leaving count at 0 until the caller has
// filled them. With 2-byte entries, 22 bytes give (22 - 4) / 6 = 3 entries: four CPs in 16 bytes
// and 6 bytes of entries. Bytes left over by the division are ignored.
BrmResult DPlex::SizeStored(uint32_t dataKind, size_t size, size_t* n) {
  kind = dataKind;
  layout = GetPlexLayout(dataKind);
  Clear();
  *n = 0;
  // Under 4 bytes the plex stays without any CP. That differs from exactly 4 bytes, which give one
  // CP and no entry.
  if (size < 4) return NO_ERROR;
  *n = (size - 4) / (layout.storedSize + 4);
  if (*n >= UINT32_MAX) return wdmErrUnknown;
  try {
    cps.resize(*n + 1);
    entries.resize(*n * layout.storedSize);
  } catch (const std::bad_alloc&) {
    Clear();
    return wdmErrMemoryError;
  }
  return NO_ERROR;
}

// Expects the arrays already sized for n by SizeStored. The CP bytes land in the memory of cps
// itself and are turned into numbers there afterwards. A short read counts as an error and empties
// the plex, so no half-read table remains.
BrmResult DPlex::ReadStored(DStream* stream, uint32_t position, size_t n) {
  const size_t cpBytes = 4 * (n + 1);
  uint8_t* raw = reinterpret_cast<uint8_t*>(cps.data());
  unsigned got = 0;
  BrmResult result = stream->Seek(position, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = stream->Read(static_cast<unsigned>(cpBytes), raw, &got);
  if (result == NO_ERROR && got != cpBytes) result = wdmErrUnknown;
  got = 0;
  if (result == NO_ERROR && !entries.empty()) {
    result = stream->Read(static_cast<unsigned>(entries.size()), entries.data(), &got);
    if (result == NO_ERROR && got != entries.size()) result = wdmErrUnknown;
  }
  if (result != NO_ERROR) {
    Clear();
    return result;
  }
  // Each CP from its own four little-endian bytes, in place.
  for (size_t i = 0; i <= n; ++i)
    cps[i] = uint32_t{raw[4 * i]} | uint32_t{raw[4 * i + 1]} << 8 | uint32_t{raw[4 * i + 2]} << 16 |
             uint32_t{raw[4 * i + 3]} << 24;
  // Set last, so that entries are counted once both reads have succeeded.
  count = static_cast<uint32_t>(n);
  return NO_ERROR;
}

// Fills the plex from bytes in memory without binding it to a stream or a FIB. It is marked as
// changed because no stream is known to hold this content.
BrmResult DPlex::LoadStored(uint32_t dataKind, const uint8_t* bytes, size_t size) {
  if (bytes == nullptr && size > 0) return generalErrInvalidParameter;
  size_t n = 0;
  BrmResult result = SizeStored(dataKind, size, &n);
  if (result != NO_ERROR || size < 4) return result;
  const DByteView view(bytes, size);
  for (size_t i = 0; i <= n; ++i) cps[i] = view.U32(4 * i);
  const uint8_t* data = view.At(4 * (n + 1), entries.size());
  if (data != nullptr && !entries.empty()) std::memcpy(entries.data(), data, entries.size());
  count = static_cast<uint32_t>(n);
  changed = true;
  return NO_ERROR;
}

// The pending shift is applied first, since the raw CPs behind its index are not the real ones. A
// plex without CPs gives no bytes at all.
std::vector<uint8_t> DPlex::Serialize() {
  ShiftOffsets();
  std::vector<uint8_t> out;
  out.reserve(cps.size() * 4 + entries.size());
  for (uint32_t cp : cps) PutPlex32(&out, cp);
  out.insert(out.end(), entries.begin(), entries.end());
  return out;
}

// Only a plex whose positions or entries changed since it was read or last written is written.
BrmResult DPlex::Flush() {
  // The change file is flushed even when the plex itself has nothing to write.
  BrmResult result = FlushChangeFile();
  if (result != NO_ERROR || !bound || !changed) return result;
  const std::vector<uint8_t> bytes = Serialize();
  const auto size = static_cast<uint32_t>(bytes.size());
  uint32_t position = storedPosition;
  // A plex of unchanged size is overwritten in place. Any other size above zero goes to newly
  // requested space, and the old bytes are freed after the write, so a failed write leaves the FIB
  // pointing at the old table.
  if (size != storedLength && size > 0) result = tableStream->RequestSpace(size, false, false, &position);
  unsigned written = 0;
  if (result == NO_ERROR && size > 0) result = tableStream->Seek(position, IBrmStream::kFromStart);
  if (result == NO_ERROR && size > 0) result = tableStream->Write(size, bytes.data(), &written);
  if (result != NO_ERROR) return result;
  changed = false;
  if (size == storedLength) return NO_ERROR;
  // An emptied plex arrives here with size 0: its old space is freed and the FIB gets length 0.
  if (storedLength > 0) result = tableStream->FreeSpace(storedPosition, storedLength);
  storedPosition = position;
  storedLength = size;
  fib->SetDataPos(kind, position);
  fib->SetDataLength(kind, size);
  return result;
}

// Follows bytes that were inserted or removed earlier in the same stream. A plex that starts
// exactly at position does not move, and the FIB's copy of the position is not touched here.
BrmResult DPlex::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  if (bound && stream == tableStream && storedPosition > position) storedPosition += delta;
  return NO_ERROR;
}

// --- positions and entries --------------------------------------------------------------------

uint32_t DPlex::Cp(uint32_t index) const {
  // The raw value lacks the pending amount from pendingIndex on. Unsigned addition wraps, so a
  // negative amount subtracts: raw 100 with -5 pending gives 95.
  const uint32_t cp = cps[index];
  return pendingIndex != kNotSet && index >= pendingIndex ? cp + static_cast<uint32_t>(pendingAmount) : cp;
}

// Takes the real CP and stores it less the pending amount, so that Cp returns what was set. With
// +10 pending from index 2, setting index 3 to 50 stores 40.
void DPlex::SetRawCp(uint32_t index, uint32_t cp) {
  changed = true;
  cps[index] = pendingIndex != kNotSet && index >= pendingIndex ? cp - static_cast<uint32_t>(pendingAmount) : cp;
}

// Converts the stored form into the memory form, whose size can differ, so memory must have room
// for layout.memorySize bytes. The index is not checked here and must be below the entry count.
void DPlex::ReadEntry(uint32_t index, void* memory) const {
  if (layout.memorySize == 0 || memory == nullptr) return;
  PlexEntryToMemory(kind, entries.data() + size_t{index} * layout.storedSize, static_cast<uint8_t*>(memory));
}

void DPlex::WriteEntry(uint32_t index, const void* memory) {
  if (layout.storedSize == 0 || memory == nullptr) return;
  changed = true;
  PlexEntryToStored(kind, static_cast<const uint8_t*>(memory), entries.data() + size_t{index} * layout.storedSize);
}

// The CP and the entry have separate indexes because there is one CP more than entries, so a new
// CP and its entry need not sit at the same place. cp is the real position, not the raw one.
BrmResult DPlex::InsertRaw(uint32_t cpIndex, uint32_t cp, uint32_t entryIndex, const void* entry) {
  if (cpIndex > cps.size() || entryIndex > count) return wdmErrEntryIndexOutOfRange;
  try {
    // A CP inserted at pendingIndex itself joins the shifted part. With +10 pending from index 3,
    // inserting CP 50 at index 3 stores 40 and leaves pendingIndex at 3, while an insertion at
    // index 1 moves pendingIndex to 4 so that the same CPs stay covered.
    const bool shifted = pendingIndex != kNotSet && cpIndex >= pendingIndex;
    cps.insert(cps.begin() + cpIndex, shifted ? cp - static_cast<uint32_t>(pendingAmount) : cp);
    if (pendingIndex != kNotSet && !shifted) ++pendingIndex;
    const size_t at = size_t{entryIndex} * layout.storedSize;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), layout.storedSize, 0);
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  changed = true;
  if (cps.size() > 1) ++count;
  if (entry != nullptr) WriteEntry(entryIndex, entry);
  return NO_ERROR;
}

// Removes one CP and one entry, whose indexes the caller must keep in range.
void DPlex::EraseRaw(uint32_t cpIndex, uint32_t entryIndex) {
  changed = true;
  cps.erase(cps.begin() + cpIndex);
  const size_t at = size_t{entryIndex} * layout.storedSize;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at),
                entries.begin() + static_cast<std::ptrdiff_t>(at + layout.storedSize));
  if (count > 0) --count;
  // Erasing in front of the shifted part moves its start down by one. Erasing at pendingIndex
  // leaves it, as the next CP takes that place.
  if (pendingIndex != kNotSet && cpIndex < pendingIndex) --pendingIndex;
  // With no CP left behind the index there is nothing to shift. A kept amount would wrongly apply
  // to CPs added there later.
  if (pendingIndex != kNotSet && pendingIndex >= cps.size()) DropPendingShift();
}

// Adds amount to the CPs from index on without walking them all when the shift can be joined to
// the pending one. Repeated shifts at one index, as when text grows at one place, only add up in
// pendingAmount.
void DPlex::StoreCpShift(uint32_t index, int32_t amount) {
  if (index >= cps.size() || amount == 0) return;
  changed = true;
  if (pendingIndex == index) {
    pendingAmount += amount;
    return;
  }
  if (!shiftsStayPending || pendingIndex == kNotSet) {
    // The earlier shift has to reach the array before its index and amount are replaced, or it
    // would be lost.
    ShiftOffsets();
    pendingIndex = index;
    pendingAmount = amount;
    return;
  }
  // From the later index on both shifts apply; between the two indexes only the one starting
  // earlier, applied now.
  if (index > pendingIndex) {
    // With +3 pending from index 2 and a new +2 from index 5, CPs 2 to 4 get their +3 now and +5
    // stays pending from index 5.
    for (size_t i = pendingIndex; i < index; ++i) cps[i] += static_cast<uint32_t>(pendingAmount);
    pendingIndex = index;
  } else {
    // With +3 pending from index 5 and a new +2 from index 2, CPs 2 to 4 get +2 now and
    // pendingIndex stays at 5 with +5.
    for (size_t i = index; i < pendingIndex; ++i) cps[i] += static_cast<uint32_t>(amount);
  }
  pendingAmount += amount;
}

// After this the raw CPs are the real ones, which code that reads or replaces cps directly relies
// on.
void DPlex::ShiftOffsets() {
  if (pendingIndex == kNotSet) return;
  for (size_t i = pendingIndex; i < cps.size(); ++i) cps[i] += static_cast<uint32_t>(pendingAmount);
  DropPendingShift();
}

BrmResult DPlex::Clear() {
  // Clearing an empty plex does not mark it as changed, and an earlier mark is kept. The stored
  // position and length stay too, so that Flush can still free the old bytes.
  changed = changed || !cps.empty();
  cps.clear();
  entries.clear();
  count = 0;
  DropPendingShift();
  return NO_ERROR;
}

// newCps holds added + 1 positions, and the first one replaces the present last CP, where the old
// and new ranges meet. Appending {10, 15, 20} with added = 2 to {0, 10} gives {0, 10, 15, 20}.
// Entries come in the memory form, and a null newEntries leaves the new ones zero.
BrmResult DPlex::AppendRawData(uint32_t added, const uint32_t* newCps, const void* newEntries) {
  if (newCps == nullptr) return generalErrNULLPointer;
  // With nothing to add, an empty plex still goes on and gets its first CP.
  if (added == 0 && !cps.empty()) return NO_ERROR;
  // The new CPs are real positions and would be shifted as well if an amount stayed pending.
  ShiftOffsets();
  const auto* memory = static_cast<const uint8_t*>(newEntries);
  try {
    if (cps.empty()) cps.push_back(newCps[0]);
    else cps.back() = newCps[0];
    cps.insert(cps.end(), newCps + 1, newCps + 1 + added);
    const size_t old = entries.size();
    entries.resize(old + size_t{added} * layout.storedSize, 0);
    for (uint32_t i = 0; memory != nullptr && i < added; ++i)
      PlexEntryToStored(kind, memory + size_t{i} * layout.memorySize, entries.data() + old + size_t{i} * layout.storedSize);
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  count += added;
  changed = true;
  return NO_ERROR;
}

// ApplyChangeShift sets undoAdjustment, and Undo and Redo clear it at their end. A plex created in
// between thus gets CPs that take in the length change being replayed.
uint32_t DPlex::CreatedCp(uint32_t value) const { return value + static_cast<uint32_t>(undoAdjustment); }

// Gives the CPs that a new plex of this kind starts with, or false when there is no FIB or no rule
// for the kind. One CP means a plex without entries, two mean a single entry.
bool DPlex::CreatedCps(std::vector<uint32_t>* created) const {
  if (fib == nullptr) return false;
  const auto total = static_cast<uint32_t>(fib->GetTotalTextCount());
  const auto main = static_cast<uint32_t>(fib->GetMainTextCount());
  const bool others = fib->HasSubDocuments();
  auto story = [this](int32_t length, uint32_t extra) { return CreatedCp(static_cast<uint32_t>(length) + extra); };
  auto noteRange = [this](int32_t length) {
    // The range ends one past the text but not below 3: a length of 0 gives {0, 3}, a length of 10
    // gives {0, 11}.
    const uint32_t end = static_cast<uint32_t>(length) + 1;
    return std::vector<uint32_t>{0, CreatedCp(end > 3 ? end : 3)};
  };
  switch (kind) {
    case 2: case 4: case 46: case 100: case 102: case 104: case 108: *created = {CreatedCp(total + 1)}; return true;
    case 3: case 101: *created = noteRange(fib->GetFootnoteTextCount()); return true;
    case 47: case 103: *created = noteRange(fib->GetEndnoteTextCount()); return true;
    case 5: case 105: *created = noteRange(fib->GetCommentTextCount()); return true;
    case 16: case 114: *created = {CreatedCp(others ? total + 1 : main)}; return true;
    case 17: case 41: *created = {story(fib->GetHeaderTextCount(), 2)}; return true;
    case 18: case 116: *created = {story(fib->GetFootnoteTextCount(), 2)}; return true;
    case 19: case 118: *created = {story(fib->GetCommentTextCount(), 2)}; return true;
    case 48: case 117: *created = {story(fib->GetEndnoteTextCount(), 2)}; return true;
    case 57: case 115: *created = {story(fib->GetTextboxTextCount(), 2)}; return true;
    case 59: *created = {story(fib->GetHeaderTextboxTextCount(), 2)}; return true;
    case 22: case 23: case 106: case 107: case 110: case 111: *created = {CreatedCp(total + 2)}; return true;
    case 40: *created = {CreatedCp(others ? total + 1 : total)}; return true;
    case 42: case 43: *created = {CreatedCp(main + 2)}; return true;
    case 96: case 97: case 99: *created = {0, CreatedCp(total)}; return true;
    case 119: *created = {CreatedCp(main)}; return true;
    default: return false;
  }
}

// Leaves a plex that has CPs alone. A kind without a rule also returns NO_ERROR and stays empty,
// so success does not prove that CPs exist; CanCreate tells the two apart. New entries are zero
// bytes.
BrmResult DPlex::Create() {
  if (!cps.empty()) return NO_ERROR;
  if (fib == nullptr) return generalErrNotInitialized;
  std::vector<uint32_t> created;
  try {
    if (!CreatedCps(&created)) return NO_ERROR;
    cps = created;
    entries.assign(size_t{layout.storedSize} * (created.size() - 1), 0);
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  count = static_cast<uint32_t>(created.size() - 1);
  changed = true;
  DropPendingShift();
  return NO_ERROR;
}

bool DPlex::CanCreate() const {
  std::vector<uint32_t> created;
  return CreatedCps(&created);
}

// --- the change file --------------------------------------------------------------------------

BrmResult DPlex::BindChangeFile(VFile* file, uint32_t changeNumber) {
  BrmResult result = changes.Adopt(file);
  return result == NO_ERROR ? SeekToChange(changeNumber) : result;
}

// Counts the bytes between the two type bytes of an entry. With 2-byte entries and indexLogged
// set, an insertion has 4 + 4 + 2 = 10, so 12 in the file. indexLogged must have the same value
// when a file is read as when it was written, or the reader loses its place.
uint32_t DPlex::PayloadSize(ChangeType type) const {
  switch (type) {
    case kInserted:
    case kDeleted: return (indexLogged ? 8u : 4u) + layout.storedSize;
    case kDataBeforeShift:
    case kDataAfterShift: return 4 + 2 * layout.storedSize;
    case kOffsetChanged: return 12;
    case kReserved: return 8;
  }
  return kNoPayload;
}

// The size of an entry depends on the plex's layout, so the change file is given SkipEntry to step
// over entries on its way.
BrmResult DPlex::SeekToChange(uint32_t changeNumber) {
  return changes.SeekToChange(changeNumber, [this] { return SkipEntry(); });
}

BrmResult DPlex::SkipEntry() {
  VFile* changeFile = changes.File();
  signed char type = 0;
  BrmResult result = changeFile->ReadInt8(&type);
  if (result != NO_ERROR) return result;
  const uint32_t payload = PayloadSize(static_cast<ChangeType>(static_cast<uint8_t>(type)));
  if (payload == kNoPayload) return wdmErrUnknown;
  // The extra byte is the type repeated at the end of the entry.
  return changeFile->Seek(VFile::kFromCurrent, static_cast<int>(payload + 1));
}

// Opens the change's record at the first entry it logs, creating the change file when needed.
BrmResult DPlex::BeginEntry(ChangeType type) {
  // A plex from its stored bytes alone keeps no change file unless one is bound to it.
  if (!changes.IsOpen() && !bound) return NO_ERROR;
  BrmResult result = changes.IsOpen() ? NO_ERROR : changes.Open(true);
  if (result == NO_ERROR) result = changes.BeginEntry();
  return result == NO_ERROR ? changes.File()->WriteInt8(static_cast<signed char>(type)) : result;
}

// The type is written again behind the payload so that ReadChangeBackward can size the entry from
// its end. The entry is reported to the change file once this byte is written, so a failed one is
// not.
BrmResult DPlex::EndEntry(ChangeType type) {
  BrmResult result = changes.File()->WriteInt8(static_cast<signed char>(type));
  if (result == NO_ERROR) changes.EntryWritten();
  return result;
}

// Writes exactly layout.storedSize bytes, zeros for a null entry, because the readers work out
// where an entry ends from that size.
BrmResult DPlex::WriteStored(const void* memory) {
  VFile* changeFile = changes.File();
  if (layout.storedSize == 0) return NO_ERROR;
  std::vector<uint8_t> stored(layout.storedSize, 0);
  if (memory != nullptr) PlexEntryToStored(kind, static_cast<const uint8_t*>(memory), stored.data());
  unsigned written = 0;
  return changeFile->Write(layout.storedSize, stored.data(), &written);
}

BrmResult DPlex::AddInsertChange(uint32_t index, uint32_t cp, const void* entry) {
  VFile* changeFile = changes.File();
  BrmResult result = BeginEntry(kInserted);
  // BeginEntry also succeeds for a plex that keeps no change file, so whether one is open is asked
  // again before writing.
  if (result != NO_ERROR || !changes.IsOpen()) return result;
  if (indexLogged) result = changeFile->WriteUInt32(index);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(cp);
  if (result == NO_ERROR) result = WriteStored(entry);
  return result == NO_ERROR ? EndEntry(kInserted) : result;
}

// Logs the removed entry itself, as UndoDelete needs its content to put it back.
BrmResult DPlex::AddDeleteChange(uint32_t index, uint32_t cp, const void* entry) {
  VFile* changeFile = changes.File();
  BrmResult result = BeginEntry(kDeleted);
  if (result != NO_ERROR || !changes.IsOpen()) return result;
  if (indexLogged) result = changeFile->WriteUInt32(index);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(cp);
  if (result == NO_ERROR) result = WriteStored(entry);
  return result == NO_ERROR ? EndEntry(kDeleted) : result;
}

// Both versions are logged, the old one for Undo and the new one for Redo. afterShift records on
// which side of the document change's CP shift the edit happened, and the replay keeps to that
// order.
BrmResult DPlex::AddDataChange(uint32_t index, const void* oldEntry, const void* newEntry, bool afterShift) {
  VFile* changeFile = changes.File();
  const ChangeType type = afterShift ? kDataAfterShift : kDataBeforeShift;
  BrmResult result = BeginEntry(type);
  if (result != NO_ERROR || !changes.IsOpen()) return result;
  result = changeFile->WriteUInt32(index);
  if (result == NO_ERROR) result = WriteStored(oldEntry);
  if (result == NO_ERROR) result = WriteStored(newEntry);
  return result == NO_ERROR ? EndEntry(type) : result;
}

BrmResult DPlex::AddOffsetChange(ChangeType type, uint32_t index, uint32_t oldCp, uint32_t newCp) {
  VFile* changeFile = changes.File();
  if (type != kOffsetChanged) return generalErrInvalidParameter;
  BrmResult result = BeginEntry(type);
  if (result != NO_ERROR || !changes.IsOpen()) return result;
  result = changeFile->WriteUInt32(index);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(oldCp);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(newCp);
  return result == NO_ERROR ? EndEntry(type) : result;
}

// The eight bytes are carried through the file unread: UndoChange and RedoChange do nothing for
// this type.
BrmResult DPlex::AddReservedChange(const uint8_t (&payload)[8]) {
  VFile* changeFile = changes.File();
  BrmResult result = BeginEntry(kReserved);
  if (result != NO_ERROR || !changes.IsOpen()) return result;
  unsigned written = 0;
  result = changeFile->Write(sizeof payload, payload, &written);
  if (result == NO_ERROR && written != sizeof payload) result = vfileErrOutOfStorageSpace;
  return result == NO_ERROR ? EndEntry(kReserved) : result;
}

// payload starts behind the leading type byte and must hold PayloadSize(type) bytes, so an unknown
// type has to be turned away before. Entries are converted to the memory form, ready for the undo
// methods. When insertions and deletions carry no index, change->index stays kNotSet.
BrmResult DPlex::DecodePayload(ChangeType type, const uint8_t* payload, ChangeEntry* change) const {
  const DByteView view(payload, PayloadSize(type));
  change->type = type;
  change->index = kNotSet;
  size_t at = 0;
  auto entryAt = [&](size_t offset, std::vector<uint8_t>* out) {
    out->assign(layout.memorySize, 0);
    const uint8_t* stored = view.At(offset, layout.storedSize);
    if (stored != nullptr && layout.memorySize > 0) PlexEntryToMemory(kind, stored, out->data());
  };
  switch (type) {
    case kInserted:
    case kDeleted:
      if (indexLogged) change->index = view.U32(at), at += 4;
      change->cp = view.U32(at);
      entryAt(at + 4, &change->entry);
      return NO_ERROR;
    case kDataBeforeShift:
    case kDataAfterShift:
      change->index = view.U32(0);
      entryAt(4, &change->entry);
      entryAt(4 + layout.storedSize, &change->newEntry);
      return NO_ERROR;
    case kOffsetChanged:
      change->index = view.U32(0);
      change->cp = view.U32(4);
      change->newCp = view.U32(8);
      return NO_ERROR;
    case kReserved:
      std::memcpy(change->reserved, payload, sizeof change->reserved);
      return NO_ERROR;
  }
  return wdmErrUnknown;
}

// Starts at an entry's first byte and ends behind its last. Two type bytes that differ mean that
// the reader is out of step with the file, and the entry is refused.
BrmResult DPlex::ReadChangeForward(ChangeEntry* change) {
  VFile* changeFile = changes.File();
  signed char lead = 0;
  BrmResult result = changeFile->ReadInt8(&lead);
  const auto type = static_cast<ChangeType>(static_cast<uint8_t>(lead));
  const uint32_t payload = PayloadSize(type);
  if (result == NO_ERROR && payload == kNoPayload) return wdmErrUnknown;
  std::vector<uint8_t> bytes(payload + 1);
  unsigned got = 0;
  if (result == NO_ERROR) result = changeFile->Read(payload + 1, bytes.data(), &got);
  if (result == NO_ERROR && (got != payload + 1 || bytes[payload] != static_cast<uint8_t>(lead))) return wdmErrUnknown;
  if (result == NO_ERROR) result = DecodePayload(type, bytes.data(), change);
  return DChangeFile::Damaged(result);
}

// Starts behind an entry and ends at its first byte, which is also the end of the entry before it,
// so calls can follow each other. With a 10-byte payload and position 100, the type is read at 99
// and the entry starts at 100 - 10 - 2 = 88.
BrmResult DPlex::ReadChangeBackward(ChangeEntry* change) {
  VFile* changeFile = changes.File();
  unsigned position = 0;
  signed char trail = 0;
  BrmResult result = changeFile->Tell(&position);
  if (result == NO_ERROR && position < 1) return wdmErrUnknown;
  if (result == NO_ERROR) result = changeFile->Seek(position - 1);
  if (result == NO_ERROR) result = changeFile->ReadInt8(&trail);
  if (result != NO_ERROR) return DChangeFile::Damaged(result);
  const auto type = static_cast<ChangeType>(static_cast<uint8_t>(trail));
  const uint32_t payload = PayloadSize(type);
  // The unknown size is tested first because adding 2 to it would wrap. The second test keeps
  // start from going below zero.
  if (payload == kNoPayload || position < payload + 2) return wdmErrUnknown;
  const unsigned start = position - payload - 2;
  std::vector<uint8_t> bytes(payload + 2);
  unsigned got = 0;
  result = changeFile->Seek(start);
  if (result == NO_ERROR) result = changeFile->Read(payload + 2, bytes.data(), &got);
  if (result == NO_ERROR && (got != payload + 2 || bytes[0] != static_cast<uint8_t>(trail))) return wdmErrUnknown;
  if (result == NO_ERROR) result = DecodePayload(type, bytes.data() + 1, change);
  if (result == NO_ERROR) result = changeFile->Seek(start);
  return DChangeFile::Damaged(result);
}

BrmResult DPlex::StartChange() { return changes.StartRecord(genericChange); }

BrmResult DPlex::EndChange() {
  // Unless this plex lets shifts outlive a change, its raw CPs are real again when the change
  // ends.
  if (!shiftsStayPending) ShiftOffsets();
  return changes.EndRecord(genericChange);
}

// --- undo and redo ----------------------------------------------------------------------------

bool DPlex::CheckForChangeDomainSupport() const {
  // A plex with CPs relative to one story takes part in undo and redo while that story is the
  // current domain. Without a domain manager it takes no part.
  if (!IsStoryRelative()) return true;
  return domains != nullptr && domains->GetCurrentDomain() == layout.story;
}

uint32_t DPlex::ToPlexCp(uint32_t documentCp) const {
  if (!IsStoryRelative() || domains == nullptr) return documentCp;
  uint32_t storyCp = 0;
  domains->DocumentCP2DomainCP(documentCp, &storyCp, false);
  return storyCp;
}

// Finds where and by how much the document change moves CPs; false means no move. With start 20, 5
// added and 2 removed, Redo shifts by +3 from CP 20 and Undo by -3 from CP 23. Formatting changes
// move no text.
bool DPlex::ChangeShift(bool undo, uint32_t* cp, int32_t* amount) const {
  if (genericChange == nullptr || !genericChange->HasStart() || IsFormattingChange(genericChange->GetKind()))
    return false;
  const uint32_t start = genericChange->GetStart();
  const uint32_t added = genericChange->GetAdded();
  const uint32_t removed = genericChange->GetRemoved();
  *amount = undo ? static_cast<int32_t>(removed - added) : static_cast<int32_t>(added - removed);
  *cp = ToPlexCp(undo ? start + added - removed : start);
  return *amount != 0;
}

BrmResult DPlex::ApplyChangeShift(bool undo) {
  uint32_t cp = 0;
  int32_t amount = 0;
  if (!ChangeShift(undo, &cp, &amount)) return NO_ERROR;
  // Set before UndoShift, so that a plex created from there on already gets adjusted CPs.
  undoAdjustment = amount;
  return UndoShift(cp, amount);
}

BrmResult DPlex::UndoChange(const ChangeEntry& change) {
  switch (change.type) {
    case kInserted: return UndoInsert(change.index, change.cp);
    case kDeleted: return UndoDelete(change.index, change.cp, change.entry.data());
    case kDataBeforeShift:
    case kDataAfterShift: return UndoData(change.index, change.entry.data());
    case kOffsetChanged: return UndoOffset(change.index, change.cp);
    default: return NO_ERROR;
  }
}

// Redo uses the same methods as Undo with the roles swapped: a logged insertion is put back by
// UndoDelete, and a logged deletion is taken out again by UndoInsert. Data and offset changes take
// the new value instead of the old.
BrmResult DPlex::RedoChange(const ChangeEntry& change) {
  switch (change.type) {
    case kInserted: return UndoDelete(change.index, change.cp, change.entry.data());
    case kDeleted: return UndoInsert(change.index, change.cp);
    case kDataBeforeShift:
    case kDataAfterShift: return UndoData(change.index, change.newEntry.data());
    case kOffsetChanged: return UndoOffset(change.index, change.newCp);
    default: return NO_ERROR;
  }
}

// A change that logged nothing here still moved the plex's CPs: its shift is undone all the same.
BrmResult DPlex::Undo() {
  VFile* changeFile = changes.File();
  if (!CheckForChangeDomainSupport()) return NO_ERROR;
  // The replay works on real positions, so no shift may be left pending.
  ShiftOffsets();
  uint32_t current = 0;
  uint32_t total = 0;
  unsigned position = 0;
  uint32_t number = kNotSet;
  BrmResult result = NO_ERROR;
  if (changes.IsOpen()) {
    result = DChangeFile::ChangeNumbers(genericChange, &current, &total);
    if (result == NO_ERROR) result = changeFile->Tell(&position);
    // A record is its number and entry count, the entries, then the count and number again. Even
    // an empty one therefore takes two pairs, and the last four bytes before the position are its
    // number.
    if (result == NO_ERROR && position >= 2 * DChangeFile::kPairSize && current > 0) {
      result = changeFile->Seek(position - 4);
      if (result == NO_ERROR) result = changeFile->ReadUInt32(&number);
      if (result == NO_ERROR) result = changeFile->Seek(position);
    }
    if (result != NO_ERROR) return DChangeFile::Damaged(result);
  }
  // The record belongs to the change being undone when its number is one below the current one: at
  // 5, record 4. Otherwise the file stays where it is and just the shift is undone.
  if (!changes.IsOpen() || number != current - 1 || current == 0) {
    result = ApplyChangeShift(true);
    undoAdjustment = 0;
    return result;
  }
  uint32_t entryCount = 0;
  result = changeFile->Seek(position - DChangeFile::kPairSize);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&entryCount);
  if (result == NO_ERROR) result = changeFile->Seek(position - DChangeFile::kPairSize);
  // An entry takes more than 3 bytes, so a count above a third of the bytes in front cannot be
  // right and is refused before anything is undone.
  if (result == NO_ERROR && entryCount > (position - DChangeFile::kPairSize) / 3) return wdmErrUnknown;
  uint32_t done = 0;
  for (; result == NO_ERROR && done < entryCount; ++done) {
    unsigned at = 0;
    ChangeEntry change;
    result = changeFile->Tell(&at);
    if (result == NO_ERROR) result = ReadChangeBackward(&change);
    if (result != NO_ERROR) break;
    // Insertions and later data changes were logged with positions from after the shift, so the
    // run of them at the record's end is undone before the shift. The first entry of another type
    // ends that run, and the file goes back behind it for the second loop to read again.
    if (change.type != kInserted && change.type != kDataAfterShift) {
      result = changeFile->Seek(at);
      break;
    }
    result = UndoChange(change);
  }
  if (result == NO_ERROR) result = ApplyChangeShift(true);
  for (; result == NO_ERROR && done < entryCount; ++done) {
    ChangeEntry change;
    result = ReadChangeBackward(&change);
    if (result == NO_ERROR) result = UndoChange(change);
  }
  uint32_t leadNumber = 0;
  uint32_t leadCount = 0;
  // The file now stands at the first entry. The leading pair is read and compared with the closing
  // one, then stepped over again, so the file ends at the record's start, where Redo of this
  // change or Undo of the one before begins.
  if (result == NO_ERROR) result = changes.StepBack(DChangeFile::kPairSize);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&leadNumber);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&leadCount);
  if (result == NO_ERROR && (leadNumber != number || leadCount != entryCount)) result = wdmErrUnknown;
  if (result == NO_ERROR) result = changes.StepBack(DChangeFile::kPairSize);
  undoAdjustment = 0;
  return DChangeFile::Damaged(result);
}

BrmResult DPlex::Redo() {
  VFile* changeFile = changes.File();
  if (!CheckForChangeDomainSupport()) return NO_ERROR;
  ShiftOffsets();
  uint32_t current = 0;
  uint32_t total = 0;
  unsigned position = 0;
  unsigned size = 0;
  uint32_t number = kNotSet;
  BrmResult result = NO_ERROR;
  if (changes.IsOpen()) {
    result = DChangeFile::ChangeNumbers(genericChange, &current, &total);
    if (result == NO_ERROR) result = changeFile->Tell(&position);
    if (result == NO_ERROR) result = changeFile->GetFileSize(&size);
    // Peeks at the number of the next record, if at least an empty one fits in the rest of the
    // file, and returns to where it was.
    if (result == NO_ERROR && uint64_t{position} + 2 * DChangeFile::kPairSize <= size) {
      result = changeFile->ReadUInt32(&number);
      if (result == NO_ERROR) result = changeFile->Seek(position);
    }
    if (result != NO_ERROR) return DChangeFile::Damaged(result);
  }
  // Redo wants the record with the current number itself, where Undo wants the one below.
  if (!changes.IsOpen() || number != current) {
    result = ApplyChangeShift(false);
    undoAdjustment = 0;
    return result;
  }
  uint32_t entryCount = 0;
  result = changeFile->Seek(position + 4);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&entryCount);
  if (result == NO_ERROR && entryCount > (size - position) / 3) return wdmErrUnknown;
  uint32_t done = 0;
  for (; result == NO_ERROR && done < entryCount; ++done) {
    unsigned at = 0;
    ChangeEntry change;
    result = changeFile->Tell(&at);
    if (result == NO_ERROR) result = ReadChangeForward(&change);
    if (result != NO_ERROR) break;
    // The mirror of Undo: entries logged with positions from before the shift are replayed first,
    // and the first insertion or later data change is left for the loop behind the shift.
    if (change.type == kInserted || change.type == kDataAfterShift) {
      result = changeFile->Seek(at);
      break;
    }
    result = RedoChange(change);
  }
  if (result == NO_ERROR) result = ApplyChangeShift(false);
  for (; result == NO_ERROR && done < entryCount; ++done) {
    ChangeEntry change;
    result = ReadChangeForward(&change);
    if (result == NO_ERROR) result = RedoChange(change);
  }
  uint32_t closeCount = 0;
  uint32_t closeNumber = 0;
  // The closing pair holds the count before the number. Reading it leaves the file behind the
  // record, where the next Undo looks for it.
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&closeCount);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&closeNumber);
  if (result == NO_ERROR && (closeNumber != number || closeCount != entryCount)) result = wdmErrUnknown;
  undoAdjustment = 0;
  return DChangeFile::Damaged(result);
}

BrmResult DPlex::FlushChangeFile() { return changes.Flush(); }

BrmResult DPlex::ResetChangeFile() { return changes.Reset(); }

BrmResult DPlex::TruncateChangeFile() { return changes.Truncate(); }

// Closes the change file and nothing more: changed CPs and entries are not written to the table
// stream here, which is Flush's work.
BrmResult DPlex::UnLoad(bool remove) { return changes.Close(remove); }

}  // namespace lettrino
