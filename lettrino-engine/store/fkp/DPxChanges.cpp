// DPx: the change file of a page object and the replay of its entries for undo and redo.
//
// An entry is its type byte, a payload and the type byte again; every length stands before and after
// its bytes so that the entry can be read from either end. Payloads (little-endian): 0 page split:
// page, new page, n, n descriptor offsets, n; 1 new page: page, first run start and end, L, grpprl,
// L; 2 run split: position; 3 new run: end, offset, L, grpprl, L; 4 offset change: run start, old
// and new offset; 5 grpprl modified: run start, old and new offset, L1, old grpprl, L1, L2, new
// grpprl, L2; 6 grpprl created: run start, old offset, L, grpprl, L; 7 grpprl lost: run start, old
// and new offset, L, the lost grpprl, L; 8 custom: custom type, S, S bytes, S, custom type. Offsets
// are in 16-bit words (one byte), positions and pages 32 bits, L 16 bits, S 32 bits. Custom entries
// of the page objects: 0x10 the last run's end moved (old end, new end); 0x11 an entry undone while
// the change was made (its whole encoding), replayed the other way round.
#include <cstring>
#include <new>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/fkp/DPx.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace {

// As Undo and Redo read it, a pair of 32-bit words stands on either side of a change's entries:
// change number and entry count in front, entry count and change number behind.
constexpr uint32_t kPairSize = DChangeFile::kPairSize;
// The typing entry of character and paragraph pages: the remembered last run's end moved.
constexpr uint8_t kRunEndMoved = 0x10;
// Written by LogUndone. Its payload starts with the inner entry's own type byte, so it can be
// decoded without knowing what it wraps.
constexpr uint8_t kEntryUndone = 0x11;

// The cast keeps the low byte only. Put16 and Put32 rely on that: they pass the shifted value on
// without masking it.
void Put8(std::vector<uint8_t>* out, uint32_t v) { out->push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v);
  Put16(out, v >> 16);
}
// Only the low 16 bits of the size are written, so a grpprl must be shorter than 65536 bytes for
// Decode to accept the entry again.
void PutBytes16(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  Put16(out, static_cast<uint32_t>(bytes.size()));
  out->insert(out->end(), bytes.begin(), bytes.end());
  Put16(out, static_cast<uint32_t>(bytes.size()));
}

// Offsets are halved to fit one byte, so they must be even and below 512. For example, offset
// 0x1F0 is written as 0xF8 and Decode doubles it again. The field order here must match Decode and
// the size sums in both ReadEntry methods.
std::vector<uint8_t> Encode(const DPx::Change& c) {
  std::vector<uint8_t> out;
  Put8(&out, static_cast<uint8_t>(c.type));
  switch (c.type) {
    case DPx::kPageSplit:
      Put32(&out, c.a);
      Put32(&out, c.b);
      Put8(&out, static_cast<uint32_t>(c.first.size()));
      out.insert(out.end(), c.first.begin(), c.first.end());
      Put8(&out, static_cast<uint32_t>(c.first.size()));
      break;
    case DPx::kNewPage:
      Put32(&out, c.a);
      Put32(&out, c.b);
      Put32(&out, c.c);
      PutBytes16(&out, c.first);
      break;
    case DPx::kRunSplit:
      Put32(&out, c.a);
      break;
    case DPx::kNewRun:
      Put32(&out, c.a);
      Put8(&out, c.newOffset / 2);
      PutBytes16(&out, c.first);
      break;
    case DPx::kOffsetChange:
      Put32(&out, c.a);
      Put8(&out, c.oldOffset / 2);
      Put8(&out, c.newOffset / 2);
      break;
    case DPx::kGrpprlModified:
      Put32(&out, c.a);
      Put8(&out, c.oldOffset / 2);
      Put8(&out, c.newOffset / 2);
      PutBytes16(&out, c.first);
      PutBytes16(&out, c.second);
      break;
    case DPx::kGrpprlCreated:
      Put32(&out, c.a);
      Put8(&out, c.oldOffset / 2);
      PutBytes16(&out, c.first);
      break;
    case DPx::kGrpprlLost:
      Put32(&out, c.a);
      Put8(&out, c.oldOffset / 2);
      Put8(&out, c.newOffset / 2);
      PutBytes16(&out, c.first);
      break;
    case DPx::kCustom:
      Put8(&out, c.custom);
      Put32(&out, static_cast<uint32_t>(c.first.size()));
      out.insert(out.end(), c.first.begin(), c.first.end());
      Put32(&out, static_cast<uint32_t>(c.first.size()));
      Put8(&out, c.custom);
      break;
  }
  Put8(&out, static_cast<uint8_t>(c.type));
  return out;
}

// Decodes a whole entry; false when its lengths do not agree with its size.
bool Decode(const std::vector<uint8_t>& bytes, DPx::Change* c) {
  const DByteView v(bytes.data(), bytes.size());
  // The same type byte has to stand at both ends. kCustom is the highest type accepted, which
  // keeps the cast below within the enumeration.
  if (bytes.size() < 2 || v.U8(0) != v.U8(bytes.size() - 1) || v.U8(0) > DPx::kCustom) return false;
  *c = DPx::Change();
  c->type = static_cast<DPx::ChangeType>(v.U8(0));
  // Reads one length-framed field and requires both copies of the length to agree. It leaves next
  // just behind the trailing copy, so two fields can be read in a row, as the modified-grpprl case
  // does.
  auto take16 = [&](size_t at, std::vector<uint8_t>* into, size_t* next) {
    const uint32_t length = v.U16(at);
    if (!v.Has(at + 2, length + 2u) || v.U16(at + 2 + length) != length) return false;
    into->assign(bytes.begin() + static_cast<long>(at + 2), bytes.begin() + static_cast<long>(at + 2 + length));
    *next = at + 4 + length;
    return true;
  };
  size_t next = 0;
  switch (c->type) {
    case DPx::kPageSplit: {
      c->a = v.U32(1);
      c->b = v.U32(5);
      const uint32_t n = v.U8(9);
      // The fixed part takes 12 bytes: type, two pages of four bytes, n twice and the type again.
      // With n = 5 the entry must be exactly 17 bytes long.
      if (bytes.size() != 12u + n || v.U8(10 + n) != n) return false;
      c->first.assign(bytes.begin() + 10, bytes.begin() + 10 + n);
      return true;
    }
    case DPx::kNewPage:
      c->a = v.U32(1);
      c->b = v.U32(5);
      c->c = v.U32(9);
      // After the field just one byte may be left, the closing type byte. The other cases that end
      // in a grpprl make the same test.
      return take16(13, &c->first, &next) && next + 1 == bytes.size();
    case DPx::kRunSplit:
      c->a = v.U32(1);
      return bytes.size() == 6;
    case DPx::kNewRun:
      c->a = v.U32(1);
      c->newOffset = 2u * v.U8(5);
      return take16(6, &c->first, &next) && next + 1 == bytes.size();
    case DPx::kOffsetChange:
      c->a = v.U32(1);
      c->oldOffset = 2u * v.U8(5);
      c->newOffset = 2u * v.U8(6);
      return bytes.size() == 8;
    case DPx::kGrpprlModified:
      c->a = v.U32(1);
      c->oldOffset = 2u * v.U8(5);
      c->newOffset = 2u * v.U8(6);
      return take16(7, &c->first, &next) && take16(next, &c->second, &next) && next + 1 == bytes.size();
    case DPx::kGrpprlCreated:
      c->a = v.U32(1);
      c->oldOffset = 2u * v.U8(5);
      return take16(6, &c->first, &next) && next + 1 == bytes.size();
    case DPx::kGrpprlLost:
      c->a = v.U32(1);
      c->oldOffset = 2u * v.U8(5);
      c->newOffset = 2u * v.U8(6);
      return take16(7, &c->first, &next) && next + 1 == bytes.size();
    case DPx::kCustom: {
      c->custom = v.U8(1);
      const uint32_t size = v.U32(2);
      if (bytes.size() != 12u + size || v.U32(6 + size) != size || v.U8(10 + size) != c->custom) return false;
      c->first.assign(bytes.begin() + 6, bytes.begin() + 6 + size);
      return true;
    }
  }
  return false;
}

}  // namespace

const char* DPx::ChangeFileName() const {
  if (kind == kCharacterKind) return "chpx.brm";
  if (kind == kParagraphKind) return "papx.brm";
  return "lvcx.brm";
}

// Delivers exactly size bytes or an error: end of file and a short read both become wdmErrUnknown.
// The buffer is sized and zeroed first, so callers can lay a view over it before they test the
// result. The file position moves, so callers that need it must seek again.
BrmResult DPx::ReadBytesAt(uint32_t position, uint32_t size, std::vector<uint8_t>* bytes) {
  VFile* changeFile = changes.File();
  bytes->assign(size, 0);
  BrmResult result = changeFile->Seek(position);
  unsigned got = 0;
  if (result == NO_ERROR && size > 0) result = changeFile->Read(size, bytes->data(), &got);
  if (result == vfileErrEOF || (result == NO_ERROR && got != size)) return wdmErrUnknown;
  return result;
}

// Hands the change file a step that reads one entry and drops it. Reading moves the position
// behind the entry, which is all that skipping needs; the entry format stays known to this class
// alone.
BrmResult DPx::SeekToChange(uint32_t changeNumber) {
  return changes.SeekToChange(changeNumber, [this] {
    Change change;
    return ReadEntryForward(&change);
  });
}

// Reads the type, then just enough leading lengths to know the entry's size, then the whole entry
// for Decode. On success the position stands behind the entry; after an error it may stand
// anywhere.
BrmResult DPx::ReadEntryForward(Change* change) {
  VFile* changeFile = changes.File();
  unsigned at = 0;
  BrmResult result = changeFile->Tell(&at);
  std::vector<uint8_t> head;
  if (result == NO_ERROR) result = ReadBytesAt(at, 1, &head);
  if (result != NO_ERROR) return result;
  const uint8_t type = head[0];
  // The size from the leading lengths.
  uint32_t size = 0;
  std::vector<uint8_t> part;
  // Reads a number of 1, 2 or 4 bytes at an offset from the start of the entry.
  auto word = [&](uint32_t offset, uint32_t bytes, uint32_t* value) {
    BrmResult r = ReadBytesAt(at + offset, bytes, &part);
    const DByteView v(part.data(), part.size());
    *value = bytes == 1 ? v.U8(0) : bytes == 2 ? v.U16(0) : v.U32(0);
    return r;
  };
  uint32_t l1 = 0, l2 = 0;
  switch (type) {
    case kPageSplit: result = word(9, 1, &l1); size = 12 + l1; break;
    case kNewPage: result = word(13, 2, &l1); size = 18 + l1; break;
    case kRunSplit: size = 6; break;
    case kNewRun: result = word(6, 2, &l1); size = 11 + l1; break;
    case kOffsetChange: size = 8; break;
    case kGrpprlModified:
      result = word(7, 2, &l1);
      // The second length follows type, position, two offsets and the first grpprl with both its
      // lengths: 1 + 4 + 2 + 2 + l1 + 2 = 11 + l1. It can be found only once l1 is known.
      if (result == NO_ERROR) result = word(11 + l1, 2, &l2);
      size = 16 + l1 + l2;
      break;
    case kGrpprlCreated: result = word(6, 2, &l1); size = 11 + l1; break;
    case kGrpprlLost: result = word(7, 2, &l1); size = 12 + l1; break;
    // A size above 0x100000 is turned into 0, which is rejected below. A damaged length thus
    // cannot ask for a huge buffer or make the sum wrap.
    case kCustom: result = word(2, 4, &l1); size = l1 > 0x100000 ? 0 : 12 + l1; break;
    default: return wdmErrUnknown;
  }
  std::vector<uint8_t> bytes;
  if (result == NO_ERROR && size == 0) result = wdmErrUnknown;
  if (result == NO_ERROR) result = ReadBytesAt(at, size, &bytes);
  if (result == NO_ERROR && !Decode(bytes, change)) result = wdmErrUnknown;
  if (result == NO_ERROR) result = changeFile->Seek(at + size);
  return result;
}

// The mirror of ReadEntryForward: it starts behind an entry, finds the size from the trailing
// lengths and leaves the position at the entry's first byte, where the entry before it ends.
BrmResult DPx::ReadEntryBackward(Change* change) {
  VFile* changeFile = changes.File();
  unsigned end = 0;
  BrmResult result = changeFile->Tell(&end);
  if (result != NO_ERROR) return result;
  // The shortest entry, a run split, has six bytes, so six can be read whatever the type. In that
  // tail the type is at 5, a 16-bit length at 3, the split's count at 4 and a custom size at 0.
  if (end < 6) return wdmErrUnknown;
  std::vector<uint8_t> tail;
  result = ReadBytesAt(end - 6, 6, &tail);
  if (result != NO_ERROR) return result;
  const DByteView t(tail.data(), tail.size());
  const uint8_t type = t.U8(5);
  uint32_t size = 0;
  switch (type) {
    case kPageSplit: size = 12 + t.U8(4); break;
    case kNewPage: size = 18 + t.U16(3); break;
    case kRunSplit: size = 6; break;
    case kNewRun: size = 11 + t.U16(3); break;
    case kOffsetChange: size = 8; break;
    case kGrpprlModified: {
      const uint32_t l2 = t.U16(3);
      std::vector<uint8_t> l1Bytes;
      // The trailing copy of the first length lies before the second grpprl and its two lengths: 1
      // + 2 + l2 + 2 bytes from the end, and two more for itself. With l2 = 10 it is read at end -
      // 17. The test keeps the subtraction from going below zero.
      if (end < 7 + l2) return wdmErrUnknown;
      result = ReadBytesAt(end - 7 - l2, 2, &l1Bytes);
      if (result != NO_ERROR) return result;
      size = 16 + DByteView(l1Bytes.data(), 2).U16(0) + l2;
      break;
    }
    case kGrpprlCreated: size = 11 + t.U16(3); break;
    case kGrpprlLost: size = 12 + t.U16(3); break;
    case kCustom: size = t.U32(0) > 0x100000 ? 0 : 12 + t.U32(0); break;
    default: return wdmErrUnknown;
  }
  // Zero stands for an oversized custom entry. A size beyond the current position would make end -
  // size wrap around.
  if (size == 0 || size > end) return wdmErrUnknown;
  std::vector<uint8_t> bytes;
  result = ReadBytesAt(end - size, size, &bytes);
  if (result == NO_ERROR && !Decode(bytes, change)) result = wdmErrUnknown;
  if (result == NO_ERROR) result = changeFile->Seek(end - size);
  return result;
}

// The page edits call this without asking whether a change is being recorded: with no change set,
// or while Undo and Redo have logging switched off, it does nothing and reports success. The file
// is opened at the first entry, and EntryWritten is called only after a write that succeeded.
BrmResult DPx::LogChange(const Change& change) {
  if (!logging || genericChange == nullptr) return NO_ERROR;
  BrmResult result = changes.IsOpen() ? NO_ERROR : changes.Open(true);
  if (result == NO_ERROR) result = changes.BeginEntry();
  if (result != NO_ERROR) return result;
  const std::vector<uint8_t> bytes = Encode(change);
  unsigned written = 0;
  result = changes.File()->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
  if (result == NO_ERROR) changes.EntryWritten();
  return result;
}

// For kinds that are not formatting changes the last run is remembered here, so that text added
// during the change can be logged at its end by comparison. Formatting steps log their own page
// edits instead.
BrmResult DPx::StartChange() {
  BrmResult result = changes.StartRecord(genericChange);
  if (result == NO_ERROR && genericChange != nullptr && !IsFormattingChange(genericChange->GetKind()))
    result = StoreFormatState();
  return result;
}

// The record is closed even when logging the added runs failed, and the earlier error is the one
// returned.
BrmResult DPx::EndChange() {
  BrmResult result = state.bte != kNotSet ? ComputeChangeFromFormatState() : NO_ERROR;
  const BrmResult closing = changes.EndRecord(genericChange);
  return result == NO_ERROR ? closing : result;
}

// Remembers the last run by its bin-table index and run number. The state is reset first, so an
// empty bin table, an empty page or an error leaves the default state rather than an outdated run.
BrmResult DPx::StoreFormatState() {
  state = FormatState();
  if (bteCount == 0) return NO_ERROR;
  uint32_t index = 0;
  BrmResult result = SwitchToLastPage(&index);
  if (result != NO_ERROR || GetFkpEntryCount() == 0) return result;
  state.bte = index;
  state.run = GetFkpEntryCount() - 1;
  state.start = RunBoundary(state.run);
  state.end = RunBoundary(state.run + 1);
  return NO_ERROR;
}

// Logs what was added behind the remembered run: its moved end, the later runs of its page, then
// the runs of all later pages. If run 4 ended at 100 and now ends at 120 with a run 5 up to 130,
// the entries are the end move (100, 120) and a new run ending at 130.
BrmResult DPx::ComputeChangeFromFormatState() {
  const FormatState stored = state;
  // The state is cleared before anything is logged, so a later call cannot log the same runs
  // twice; callers that go on watching store it anew.
  state = FormatState();
  uint32_t page = 0;
  BrmResult result = GetBteByIndex(stored.bte, nullptr, nullptr, &page);
  if (result == NO_ERROR) result = SwitchFkpsByPage(page);
  if (result != NO_ERROR) return result;
  if (GetFkpEntryCount() <= stored.run) return wdmErrCantFindAffectedFkpRange;
  // The remembered run may have grown; its old and new ends first, so that undo sets it back last.
  const uint32_t grown = RunBoundary(stored.run + 1);
  if (grown != stored.end) {
    Change moved;
    moved.type = kCustom;
    moved.custom = kRunEndMoved;
    // The old end comes first: undo takes the word at 0 and redo the word at 4.
    Put32(&moved.first, stored.end);
    Put32(&moved.first, grown);
    result = LogChange(moved);
  }
  Change added;
  // Runs are logged in ascending order, because redo can only append behind the last run and undo
  // only takes the last one away.
  for (uint32_t r = stored.run + 1; result == NO_ERROR && r < GetFkpEntryCount(); ++r) {
    result = AdditionOfRun(r, &added);
    if (result == NO_ERROR) result = LogChange(added);
  }
  // AdditionOfRun describes runs of the current page, so each page is made current before its runs
  // are visited, run 0 included.
  for (uint32_t b = stored.bte + 1; result == NO_ERROR && b < bteCount; ++b) {
    result = GetBteByIndex(b, nullptr, nullptr, &page);
    if (result == NO_ERROR) result = SwitchFkpsByPage(page);
    if (result != NO_ERROR || GetFkpEntryCount() == 0) break;
    for (uint32_t r = 0; result == NO_ERROR && r < GetFkpEntryCount(); ++r) {
      result = AdditionOfRun(r, &added);
      if (result == NO_ERROR) result = LogChange(added);
    }
  }
  return result;
}

// Describes how a run of the current page would be added. Run 0 comes into being with its page, so
// it is logged as a new page with both boundaries. A later run needs only its end, since it starts
// at the page's last boundary.
BrmResult DPx::AdditionOfRun(uint32_t r, Change* change) const {
  *change = Change();
  if (r == 0) {
    change->type = kNewPage;
    change->a = currentPage;
    change->b = RunBoundary(0);
    change->c = RunBoundary(1);
    return ReadStored(DescriptorOffset(0), &change->first);
  }
  change->type = kNewRun;
  change->a = RunBoundary(r + 1);
  change->newOffset = DescriptorOffset(r);
  return ReadStored(change->newOffset, &change->first);
}

BrmResult DPx::LogUndone(const Change& change) {
  Change undone;
  undone.type = kCustom;
  undone.custom = kEntryUndone;
  undone.first = Encode(change);
  return LogChange(undone);
}

// Takes the last run away during a change in a way that can be undone: it describes the run as an
// addition, undoes that addition and logs the entry as undone. Undoing the change later adds the
// run again.
BrmResult DPx::RemoveLastRunLogged() {
  const bool watched = state.bte != kNotSet;
  // Runs added so far must be logged before the removal. Otherwise the removed run would have no
  // entry of its own and the comparison at the end of the change could miss the remembered run.
  BrmResult result = watched ? ComputeChangeFromFormatState() : NO_ERROR;
  if (result == NO_ERROR) result = SwitchToLastPage(nullptr);
  if (result != NO_ERROR) return result;
  const uint32_t crun = GetFkpEntryCount();
  // The only run of the only page stays, since undoing a new page needs an earlier page to fall
  // back on.
  if (crun == 0 || (crun == 1 && bteCount < 2)) return wdmErrCantFindAffectedFkpRange;
  Change added;
  result = AdditionOfRun(crun - 1, &added);
  if (result == NO_ERROR) result = UndoChange(added);
  ClearFkpCache();
  ClearBteCache();
  if (result == NO_ERROR) result = LogUndone(added);
  // Watching resumes from the new last run even after an error; the first error is kept.
  if (watched) {
    const BrmResult stored = StoreFormatState();
    if (result == NO_ERROR) result = stored;
  }
  return result;
}

// An undone entry is replayed forwards here. A custom entry inside it is refused, so the two
// handlers cannot call each other in a chain. Other custom types, and end moves of the wrong size,
// are passed over as success.
BrmResult DPx::HandleCustomChangeUndo(const Change& change) {
  Change inner;
  if (change.custom == kEntryUndone)
    return Decode(change.first, &inner) && inner.type != kCustom ? RedoChange(inner) : wdmErrUnknown;
  if (change.custom != kRunEndMoved || change.first.size() != 8) return NO_ERROR;
  return MoveLastRunEnd(DByteView(change.first.data(), 8).U32(0));
}

BrmResult DPx::HandleCustomChangeRedo(const Change& change) {
  Change inner;
  if (change.custom == kEntryUndone)
    return Decode(change.first, &inner) && inner.type != kCustom ? UndoChange(inner) : wdmErrUnknown;
  if (change.custom != kRunEndMoved || change.first.size() != 8) return NO_ERROR;
  return MoveLastRunEnd(DByteView(change.first.data(), 8).U32(4));
}

// Reverses one entry. It works only on pages in the state the entry left behind, so entries must
// be undone from last to first. Runs are looked up by position, because their numbers shift when
// earlier runs are split or merged.
BrmResult DPx::UndoChange(const Change& c) {
  uint32_t run = 0;
  BrmResult result = NO_ERROR;
  switch (c.type) {
    case kPageSplit:
      return MergeFkp(c.a, c.b, c.first);
    case kNewPage: {
      uint32_t last = 0;
      // Created pages are appended to the bin table, so the page must be the last entry there and
      // must not be the only one.
      result = bteCount > 1 ? GetBteByIndex(bteCount - 1, nullptr, nullptr, &last) : wdmErrCantFindAffectedFkpRange;
      if (result == NO_ERROR && last != c.a) result = wdmErrUnknown;
      if (result == NO_ERROR) result = RemoveBte(bteCount - 1);
      if (result == NO_ERROR) result = mainStream->FreeSpace(c.a * kPageSize, kPageSize);
      uint32_t start = c.b;
      // RemoveBte drops the removed entry's start, which leaves the previous entry reaching to the
      // old end. With boundaries 0, 100, 150 the table becomes 0, 150, and this line sets the end
      // back to 100.
      if (result == NO_ERROR) result = SetBteByIndex(bteCount - 1, nullptr, &start, nullptr);
      ForgetPages();
      return result;
    }
    case kRunSplit:
      result = RunAt(c.a, &run);
      return result == NO_ERROR ? MergeFkpRange(run, c.a) : result;
    case kNewRun:
      return RemoveFinalFkpEntry();
    case kOffsetChange:
    case kGrpprlLost:
    case kGrpprlCreated: {
      result = RunAt(c.a, &run);
      // The offset of the created grpprl is not in the entry. It has to be read from the
      // descriptor before the next step overwrites it.
      const uint32_t created = c.type == kGrpprlCreated && result == NO_ERROR ? DescriptorOffset(run) : 0;
      if (result == NO_ERROR) result = ModifyGrpprlOffset(run, c.oldOffset, nullptr, 0);
      if (result == NO_ERROR && c.type == kGrpprlLost && c.oldOffset != 0) {
        // Once no descriptor pointed at the lost grpprl, later edits were free to use its bytes,
        // so they are written back at the old offset.
        WriteStored(image, c.oldOffset, static_cast<uint32_t>(c.first.size()), c.first.data());
        result = WritePage();
      }
      if (result == NO_ERROR && created != 0) {
        // This must follow the descriptor change: ForgetGrpprl leaves a grpprl alone while a run
        // still points at it.
        ForgetGrpprl(created);
        result = WritePage();
      }
      return result;
    }
    case kGrpprlModified:
      result = RunAt(c.a, &run);
      // The explicit old offset also moves the neighbouring grpprls back to where they were.
      return result == NO_ERROR ? ModifyGrpprl(run, c.first.data(), static_cast<uint32_t>(c.first.size()), c.oldOffset)
                                : result;
    case kCustom:
      return HandleCustomChangeUndo(c);
  }
  return wdmErrUnknown;
}

BrmResult DPx::RedoChange(const Change& c) {
  uint32_t run = 0;
  BrmResult result = NO_ERROR;
  switch (c.type) {
    case kPageSplit:
      // Passing the logged page number makes the split reclaim that same page, so later entries
      // naming it still apply.
      return SplitFkp(c.a, c.b);
    case kNewPage:
      return CreateNewFkpAndPopulate(c.a, c.b, c.c, static_cast<uint32_t>(c.first.size()), c.first.data());
    case kRunSplit:
      result = RunAt(c.a, &run);
      return result == NO_ERROR ? SplitFkpRange(run, c.a) : result;
    case kNewRun:
      // With an explicit offset only the descriptor is set, so the grpprl's bytes are written
      // separately afterwards. If another run already shares them, the same bytes are written
      // again.
      result = AddFinalFkpEntry(c.a, static_cast<uint32_t>(c.first.size()), c.first.data(), c.newOffset);
      if (result == NO_ERROR && c.newOffset != 0) {
        WriteStored(image, c.newOffset, static_cast<uint32_t>(c.first.size()), c.first.data());
        result = WritePage();
      }
      return result;
    case kOffsetChange:
    case kGrpprlLost:
      result = RunAt(c.a, &run);
      return result == NO_ERROR ? ModifyGrpprlOffset(run, c.newOffset, nullptr, 0) : result;
    case kGrpprlCreated:
      result = RunAt(c.a, &run);
      // The entry holds no new offset. InsertGrpprl works it out from the lowest stored grpprl on
      // the page, so the page must be as it was when the entry was logged.
      return result == NO_ERROR ? InsertGrpprl(run, c.first.data(), static_cast<uint32_t>(c.first.size())) : result;
    case kGrpprlModified:
      result = RunAt(c.a, &run);
      return result == NO_ERROR
                 ? ModifyGrpprl(run, c.second.data(), static_cast<uint32_t>(c.second.size()), c.newOffset)
                 : result;
    case kCustom:
      return HandleCustomChangeRedo(c);
  }
  return wdmErrUnknown;
}

// Expects the position behind a change's closing pair and leaves it before the opening pair, which
// is where Redo starts and where an earlier change ends.
BrmResult DPx::Undo() {
  VFile* changeFile = changes.File();
  if (!changes.IsOpen()) return NO_ERROR;
  uint32_t current = 0, count = 0;
  BrmResult result = DChangeFile::ChangeNumbers(genericChange, &current, &count);
  unsigned position = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&position);
  if (result != NO_ERROR || position < 2 * kPairSize || current == 0) return result;
  std::vector<uint8_t> pair;
  result = ReadBytesAt(position - kPairSize, kPairSize, &pair);
  if (result != NO_ERROR) return result;
  const DByteView marker(pair.data(), pair.size());
  // A different number means that the last change recorded here is not the one being undone. The
  // pages then need no work, and the position is put back for a later call.
  if (marker.U32(4) != current - 1) return changeFile->Seek(position);
  const uint32_t entries = marker.U32(0);
  result = changeFile->Seek(position - kPairSize);
  // The replay uses the same edit methods that log, so logging is off until the loop ends, also
  // when it ends with an error.
  logging = false;
  for (uint32_t i = 0; result == NO_ERROR && i < entries; ++i) {
    Change change;
    result = ReadEntryBackward(&change);
    unsigned at = 0;
    // The entry's start is kept across the replay, so the next backward read begins there wherever
    // the replay leaves the file.
    if (result == NO_ERROR) result = changeFile->Tell(&at);
    if (result == NO_ERROR) result = UndoChange(change);
    if (result == NO_ERROR) result = changeFile->Seek(at);
    ClearFkpCache();
    ClearBteCache();
  }
  logging = true;
  // Undone steps free and rewrite pages in ways the copies do not follow.
  recentPages.Clear();
  unsigned at = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&at);
  // The entries are used up, so the position is just behind the opening pair; stepping over it
  // completes the record.
  if (result == NO_ERROR) result = at >= kPairSize ? changeFile->Seek(at - kPairSize) : wdmErrUnknown;
  return result;
}

// Expects the position before a change's opening pair. It replays the entries in the order they
// were written and ends behind the closing pair, ready for Undo.
BrmResult DPx::Redo() {
  VFile* changeFile = changes.File();
  if (!changes.IsOpen()) return NO_ERROR;
  uint32_t current = 0, count = 0;
  BrmResult result = DChangeFile::ChangeNumbers(genericChange, &current, &count);
  unsigned position = 0, size = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&position);
  if (result == NO_ERROR) result = changeFile->GetFileSize(&size);
  // Fewer bytes than two pairs means that no further change follows. The sum is taken in 64 bits
  // so that it cannot wrap.
  if (result != NO_ERROR || uint64_t{position} + 2 * kPairSize > size) return result;
  std::vector<uint8_t> pair;
  result = ReadBytesAt(position, kPairSize, &pair);
  if (result != NO_ERROR) return result;
  const DByteView marker(pair.data(), pair.size());
  // The opening pair has the number first, and redo looks for the current number itself, where
  // Undo looks for the one before it.
  if (marker.U32(0) != current) return changeFile->Seek(position);
  const uint32_t entries = marker.U32(4);
  result = changeFile->Seek(position + kPairSize);
  logging = false;
  for (uint32_t i = 0; result == NO_ERROR && i < entries; ++i) {
    Change change;
    result = ReadEntryForward(&change);
    unsigned at = 0;
    if (result == NO_ERROR) result = changeFile->Tell(&at);
    if (result == NO_ERROR) result = RedoChange(change);
    if (result == NO_ERROR) result = changeFile->Seek(at);
    ClearFkpCache();
    ClearBteCache();
  }
  logging = true;
  recentPages.Clear();
  if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, kPairSize);
  return result;
}

BrmResult DPx::FlushChangeFile() { return changes.Flush(); }

BrmResult DPx::ResetChangeFile() { return changes.Reset(); }

BrmResult DPx::TruncateChangeFile() { return changes.Truncate(); }

BrmResult DPx::UnLoad(bool remove) { return changes.Close(remove); }

}  // namespace lettrino
