// DPx: the page edits (runs, stored grpprls, page splits and merges, bin-table entries, typing).
#include <algorithm>
#include <cstring>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/fkp/DPx.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {

// Limits the distinct grpprls CopyFkpDataRange places on one page; a grpprl shared by several runs
// counts once.
constexpr uint32_t kMaxCopiedGrpprls = 102;

void PutU32(uint8_t* page, uint32_t at, uint32_t value) { DByteWriter(page, DPx::kPageSize).Put32(at, value); }

}  // namespace

// The edits change image in memory and rely on this to store it as a whole at the current page.
// Anything short of a full page counts as an error.
BrmResult DPx::WritePage() {
  BrmResult result = PageBufferAtCurrentPage();
  if (result == NO_ERROR) result = pageBuffer.SetPosition(0, 0);
  unsigned put = kPageSize;
  if (result == NO_ERROR) result = pageBuffer.WriteData(image, &put);
  if (result == NO_ERROR && put != kPageSize) result = wdmErrFilePositionError;
  // A page written only in part is read again from the stream.
  if (result == NO_ERROR) {
    recentPages.Store(currentPage, image);
  } else {
    ForgetPages();
  }
  return result;
}

// Makes the given page current and replaces image with bytes, so anything still needed from the
// old page must be read before the call.
BrmResult DPx::WritePageImage(uint32_t page, const uint8_t* bytes) {
  // The buffer belongs to no page until it has been flushed and moved; if either fails, it is not
  // taken for the wrong one. Flushing comes first because pending bytes belong at the old file
  // offset.
  bufferPage = kNotSet;
  BrmResult result = pageBuffer.Flush();
  if (result == NO_ERROR) result = pageBuffer.SetFileOffset(page * kPageSize);
  if (result != NO_ERROR) return result;
  bufferPage = page;
  currentPage = page;
  std::memcpy(image, bytes, kPageSize);
  pageValid = CheckPage(image);
  ClearFkpCache();
  return WritePage();
}

// The bin table is ordered by text position, not by page number, so the entries are searched one
// by one.
BrmResult DPx::FindBteOfPage(uint32_t page, uint32_t* index) {
  for (uint32_t i = 0; i < bteCount; ++i) {
    uint32_t p = 0;
    BrmResult result = GetBteByIndex(i, nullptr, nullptr, &p);
    if (result != NO_ERROR) return result;
    if (p != page) continue;
    *index = i;
    return NO_ERROR;
  }
  return wdmErrCantFindAffectedFkpRange;
}

// Typing works at the end of the text, so this comes first in the methods that add, extend or
// remove the last run. The index is optional and is set only on success.
BrmResult DPx::SwitchToLastPage(uint32_t* index) {
  if (bteCount == 0) return wdmErrCantFindAffectedFkpRange;
  uint32_t page = 0;
  BrmResult result = GetBteByIndex(bteCount - 1, nullptr, nullptr, &page);
  if (result == NO_ERROR) result = SwitchFkpsByPage(page);
  if (result == NO_ERROR && index != nullptr) *index = bteCount - 1;
  return result;
}

// Besides finding the run, this makes the page that holds fc the current one, which the edit that
// follows relies on.
BrmResult DPx::RunAt(uint32_t fc, uint32_t* run) { return SwitchFkpToOffset(fc, run); }

// The page's last byte is its run count, and the descriptors follow count + 1 boundaries of four
// bytes. With 3 runs and one-byte descriptors, run 2 is at 16 + 2 = 18. The count must already be
// right, and offset must be even because its half is stored.
void DPx::SetDescriptor(uint8_t* page, uint32_t run, uint32_t offset) const {
  page[4 * (page[kPageSize - 1] + 1u) + descriptorSize * run] = static_cast<uint8_t>(offset / 2);
}

// Offset 0 means that the run has no stored grpprl and gives an empty result, not an error.
BrmResult DPx::ReadStored(uint32_t offset, std::vector<uint8_t>* grpprl) const {
  grpprl->clear();
  if (offset == 0) return NO_ERROR;
  uint32_t at = 0, length = 0;
  if (!LocateGrpprl(image, offset, &at, &length)) return wdmErrCantFindAffectedFkpRange;
  grpprl->assign(image + at, image + at + length);
  return NO_ERROR;
}

// Zeroes a stored grpprl together with its length prefix, but only when no run points at it any
// more. Callers therefore change the descriptor or the run count first, and write the page
// themselves afterwards.
void DPx::ForgetGrpprl(uint32_t offset) {
  if (offset == 0 || !pageValid) return;
  for (uint32_t i = 0; i < GetFkpEntryCount(); ++i)
    if (DescriptorOffset(i) == offset) return;
  uint32_t at = 0, length = 0;
  if (!LocateGrpprl(image, offset, &at, &length)) return;
  std::memset(image + offset, 0, at + length - offset);
}

// Stored grpprls grow downwards from the end of their area. Only those a descriptor points at
// count, so space below the lowest of them is free even if it still holds old bytes. A page
// without any gives the area's end.
uint32_t DPx::GetFkpMinGrpprlPosition() const {
  uint32_t lowest = GrpprlAreaEnd();
  for (uint32_t i = 0; i < GetFkpEntryCount(); ++i) {
    const uint32_t offset = DescriptorOffset(i);
    if (offset != 0) lowest = std::min(lowest, offset);
  }
  return lowest;
}

// Free space is the gap between the descriptors and the lowest grpprl in use; holes between
// grpprls are not counted. With 10 runs, one-byte descriptors and the lowest grpprl at 400, 44 +
// 10 = 54 bytes are used and 346 are free.
uint32_t DPx::GetFkpSizeAvailable() const {
  if (!pageValid) return 0;
  const uint32_t used = 4 * (GetFkpEntryCount() + 1) + descriptorSize * GetFkpEntryCount();
  const uint32_t lowest = GetFkpMinGrpprlPosition();
  return lowest > used ? lowest - used : 0;
}

// Chooses the cheapest way to give a run its new grpprl: leave it, point at an equal one already
// on the page, rewrite its own, or store another. It changes nothing itself; FormatStep carries
// out the choice.
BrmResult DPx::GetFormatEditType(uint32_t run, const uint8_t* newGrpprl, uint32_t newLength,
                                 const uint8_t* oldGrpprl, uint32_t oldLength, FormatEditType* type,
                                 uint32_t* offset) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  if (run >= GetFkpEntryCount()) return wdmErrEntryIndexOutOfRange;
  const uint32_t own = DescriptorOffset(run);
  *offset = own;
  if (newLength == oldLength && (newLength == 0 || std::memcmp(newGrpprl, oldGrpprl, newLength) == 0)) {
    *type = kUnchanged;
    return NO_ERROR;
  }
  bool shared = false;
  // An empty grpprl needs no search: it is expressed by offset 0, the value other starts with.
  bool found = newLength == 0;
  uint32_t other = 0;
  std::vector<uint8_t> stored;
  for (uint32_t j = 0; j < GetFkpEntryCount(); ++j) {
    if (j == run) continue;
    const uint32_t offsetJ = DescriptorOffset(j);
    // This test comes before the one that skips further comparing, so sharing is still noticed
    // after a match has been found.
    if (offsetJ == own) shared = true;
    if (found || offsetJ == 0) continue;
    if (ReadStored(offsetJ, &stored) != NO_ERROR) return wdmErrCantFindAffectedFkpRange;
    if (stored.size() == newLength && std::memcmp(stored.data(), newGrpprl, newLength) == 0) {
      found = true;
      other = offsetJ;
    }
  }
  // Rewriting in place is allowed only when this run alone uses its grpprl; otherwise the other
  // runs would change format too. If an equal one was found, kLostFlag is added to the offset when
  // the run's own grpprl will be left without a user.
  if (!found) {
    *type = shared || own == 0 ? kStoreNew : kModifyInPlace;
    return NO_ERROR;
  }
  *type = kPointAtOther;
  *offset = other | (!shared && own != 0 ? kLostFlag : 0);
  return NO_ERROR;
}

// Points a run at another offset without moving any stored bytes. The flag in offset and the lost
// bytes together make the entry a lost grpprl, which undo can write back. Undo and redo pass no
// bytes.
BrmResult DPx::ModifyGrpprlOffset(uint32_t run, uint32_t offset, const uint8_t* lost, uint32_t lostLength) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  if (run >= GetFkpEntryCount()) return wdmErrEntryIndexOutOfRange;
  Change change;
  change.type = (offset & kLostFlag) != 0 && lost != nullptr ? kGrpprlLost : kOffsetChange;
  change.a = RunBoundary(run);
  change.oldOffset = DescriptorOffset(run);
  change.newOffset = offset & ~kLostFlag;
  if (change.type == kGrpprlLost) change.first.assign(lost, lost + lostLength);
  SetDescriptor(image, run, change.newOffset);
  ClearFkpCache();
  BrmResult result = WritePage();
  // The entry is logged only after the page was written, so a failed edit leaves nothing to
  // replay. The other logging edits keep this order too.
  return result == NO_ERROR ? LogChange(change) : result;
}

// Stores a further grpprl below the lowest one in use and points the run at it. The run's former
// grpprl stays in place, as other runs may share it.
BrmResult DPx::InsertGrpprl(uint32_t run, const uint8_t* grpprl, uint32_t length) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  if (run >= GetFkpEntryCount()) return wdmErrEntryIndexOutOfRange;
  // The extra byte allows for rounding the offset down to an even one.
  if (length > kGrpprlBufferSize || StoredSize(length) + 1 > GetFkpSizeAvailable()) return wdmErrUnknown;
  // Descriptors hold word offsets, so the place must be even: with the lowest at 400 and a stored
  // size of 7, 393 becomes 392.
  const uint32_t at = (GetFkpMinGrpprlPosition() - StoredSize(length)) & ~1u;
  Change change;
  change.type = kGrpprlCreated;
  change.a = RunBoundary(run);
  change.oldOffset = DescriptorOffset(run);
  change.first.assign(grpprl, grpprl + length);
  WriteStored(image, at, length, grpprl);
  SetDescriptor(image, run, at);
  ClearFkpCache();
  BrmResult result = WritePage();
  return result == NO_ERROR ? LogChange(change) : result;
}

// Replaces the run's own grpprl where it stands. When its size changes, the grpprls below it are
// shifted so that no hole is left. Every run that points at it sees the new one, so callers choose
// this only for an unshared grpprl.
BrmResult DPx::ModifyGrpprl(uint32_t run, const uint8_t* grpprl, uint32_t length, uint32_t position) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  if (run >= GetFkpEntryCount()) return wdmErrEntryIndexOutOfRange;
  const uint32_t own = DescriptorOffset(run);
  // A run without a stored grpprl has nothing to replace; this counts as success and is not
  // logged.
  if (own == 0) return NO_ERROR;
  Change change;
  change.type = kGrpprlModified;
  change.a = RunBoundary(run);
  change.oldOffset = own;
  BrmResult result = ReadStored(own, &change.first);
  if (result != NO_ERROR) return result;
  change.second.assign(grpprl, grpprl + length);
  const uint32_t oldSize = StoredSize(static_cast<uint32_t>(change.first.size()));
  const uint32_t newSize = StoredSize(length);
  uint32_t target = own;
  if (newSize != oldSize) {
    if (position == kKeepPosition) {
      // The upper end stays where it is and the start moves. A grpprl at 400 of size 9 ends at 410
      // after rounding; with a new size of 5 it starts at 404, and those below move up by 4.
      const uint32_t end = std::min((own + oldSize + 1) & ~1u, GrpprlAreaEnd());
      if (end < newSize) return wdmErrUnknown;
      target = (end - newSize) & ~1u;
    } else {
      target = position;
    }
    const uint32_t lowest = GetFkpMinGrpprlPosition();
    // The shift is negative when the grpprl grows, so it is signed. Both limits are tested before
    // image is touched: the lowest grpprl must stay above the descriptors and the new one inside
    // the area.
    const int64_t delta = int64_t{target} - own;
    const uint32_t used = 4 * (GetFkpEntryCount() + 1) + descriptorSize * GetFkpEntryCount();
    if (int64_t{lowest} + delta < used || target + newSize > GrpprlAreaEnd()) return wdmErrUnknown;
    // The stored grpprls from the lowest one up to this one move with it.
    std::vector<uint8_t> moved(image + lowest, image + own);
    // The bytes to be moved were copied out first, because the old and new ranges may overlap and
    // this clears the old one whole.
    std::memset(image + lowest, 0, own + oldSize - lowest);
    if (!moved.empty()) std::memcpy(image + lowest + delta, moved.data(), moved.size());
    for (uint32_t i = 0; i < GetFkpEntryCount(); ++i) {
      const uint32_t offset = DescriptorOffset(i);
      // Runs at own are included and come out at target, since own + delta equals target. Grpprls
      // above own do not move.
      if (offset != 0 && offset <= own) SetDescriptor(image, i, static_cast<uint32_t>(offset + delta));
    }
  }
  WriteStored(image, target, length, grpprl);
  SetDescriptor(image, run, target);
  change.newOffset = target;
  ClearFkpCache();
  result = WritePage();
  return result == NO_ERROR ? LogChange(change) : result;
}

// Cuts one run in two at position. Both halves keep the same descriptor, so no grpprl is copied.
// Boundaries 0, 10, 20 with run 1 split at 15 become 0, 10, 15, 20, and the descriptors d0, d1
// become d0, d1, d1.
BrmResult DPx::SplitFkpRange(uint32_t run, uint32_t position) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  const uint32_t crun = GetFkpEntryCount();
  if (run >= crun) return wdmErrEntryIndexOutOfRange;
  // A position on either boundary is refused, as it would make an empty run.
  if (position <= RunBoundary(run) || position >= RunBoundary(run + 1)) return wdmErrCantFindAffectedFkpRange;
  if (GetFkpSizeAvailable() < 4 + descriptorSize) return wdmErrCantSplitFkp;
  // The new page is built beside image, since RunBoundary and the descriptor copies still read the
  // old layout while the new one is written.
  uint8_t out[kPageSize];
  std::memcpy(out, image, kPageSize);
  const uint32_t oldDescriptors = 4 * (crun + 1);
  const uint32_t newDescriptors = 4 * (crun + 2);
  // Boundaries up to run, the new one, the rest; descriptors with run's copied after it.
  for (uint32_t i = 0; i <= crun; ++i) PutU32(out, 4 * (i <= run ? i : i + 1), RunBoundary(i));
  PutU32(out, 4 * (run + 1), position);
  std::memset(out + 4 * (crun + 2), 0, descriptorSize * (crun + 1));
  for (uint32_t i = 0; i < crun; ++i) {
    const uint8_t* from = image + oldDescriptors + descriptorSize * i;
    std::memcpy(out + newDescriptors + descriptorSize * (i <= run ? i : i + 1), from, descriptorSize);
    if (i == run) std::memcpy(out + newDescriptors + descriptorSize * (i + 1), from, descriptorSize);
  }
  out[kPageSize - 1] = static_cast<uint8_t>(crun + 1);
  std::memcpy(image, out, kPageSize);
  ClearFkpCache();
  Change change;
  change.type = kRunSplit;
  change.a = position;
  BrmResult result = WritePage();
  return result == NO_ERROR ? LogChange(change) : result;
}

// The reverse of SplitFkpRange, used by undo. The run that starts at position is joined to the one
// before it and takes over that run's descriptor. Run 0 is refused because its predecessor, if
// there is one, is on another page.
BrmResult DPx::MergeFkpRange(uint32_t run, uint32_t position) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  const uint32_t crun = GetFkpEntryCount();
  if (run == 0 || run >= crun || RunBoundary(run) != position) return wdmErrCantFindAffectedFkpRange;
  uint8_t out[kPageSize];
  std::memcpy(out, image, kPageSize);
  const uint32_t oldDescriptors = 4 * (crun + 1);
  const uint32_t newDescriptors = 4 * crun;
  // Both old tables are cleared first: the merged ones are 4 + descriptorSize bytes shorter, and
  // the bytes they give up must not keep old values.
  std::memset(out, 0, oldDescriptors + descriptorSize * crun);
  for (uint32_t i = 0, j = 0; i <= crun; ++i)
    if (i != run) PutU32(out, 4 * j++, RunBoundary(i));
  for (uint32_t i = 0, j = 0; i < crun; ++i)
    if (i != run) std::memcpy(out + newDescriptors + descriptorSize * j++, image + oldDescriptors + descriptorSize * i,
                              descriptorSize);
  out[kPageSize - 1] = static_cast<uint8_t>(crun - 1);
  std::memcpy(image, out, kPageSize);
  ClearFkpCache();
  return WritePage();
}

// Builds a page in out from count runs of the current page and packs their grpprls against the end
// of the area. The old descriptor bytes are appended to offsets, so that MergeFkp can later
// restore the exact old layout.
BrmResult DPx::CopyFkpDataRange(uint32_t first, uint32_t count, uint8_t* out, std::vector<uint8_t>* offsets) const {
  std::memset(out, 0, kPageSize);
  uint32_t lowest = GrpprlAreaEnd();
  std::vector<std::pair<uint32_t, uint32_t>> moved;  // old offset, new offset
  // There is one boundary more than there are runs. In a split, the boundary between the halves is
  // therefore on both pages.
  for (uint32_t k = 0; k <= count; ++k) PutU32(out, 4 * k, RunBoundary(first + k));
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t old = DescriptorOffset(first + k);
    offsets->push_back(static_cast<uint8_t>(old / 2));
    if (old == 0) continue;
    uint32_t placed = 0;
    // A grpprl already placed for an earlier run is used again, so runs that shared one still do
    // so on the new page.
    for (const auto& pair : moved)
      if (pair.first == old) placed = pair.second;
    if (placed == 0) {
      uint32_t at = 0, length = 0;
      if (moved.size() >= kMaxCopiedGrpprls || !LocateGrpprl(image, old, &at, &length)) return wdmErrUnknown;
      if (lowest < StoredSize(length) + 4 * (count + 1) + descriptorSize * count) return wdmErrUnknown;
      placed = (lowest - StoredSize(length)) & ~1u;
      WriteStored(out, placed, length, image + at);
      lowest = placed;
      moved.emplace_back(old, placed);
    }
    out[4 * (count + 1) + descriptorSize * k] = static_cast<uint8_t>(placed / 2);
  }
  // The descriptors' other bytes go with their runs.
  for (uint32_t k = 0; k < count && descriptorSize > 1; ++k)
    std::memcpy(out + 4 * (count + 1) + descriptorSize * k + 1,
                image + 4 * (GetFkpEntryCount() + 1) + descriptorSize * (first + k) + 1, descriptorSize - 1);
  out[kPageSize - 1] = static_cast<uint8_t>(count);
  return NO_ERROR;
}

// Moves the upper half of a page's runs to another page to make room; 5 runs become 2 and 3. A
// page with fewer than two runs cannot be split.
BrmResult DPx::SplitFkp(uint32_t page, uint32_t newPage) {
  BrmResult result = SwitchFkpsByPage(page);
  if (result != NO_ERROR) return result;
  const uint32_t crun = GetFkpEntryCount();
  if (crun < 2) return wdmErrCantSplitFkp;
  uint32_t index = 0;
  result = FindBteOfPage(page, &index);
  if (result != NO_ERROR) return result;
  uint32_t position = 0;
  // kNotSet asks the stream for fresh space. A given number comes from redo and must be reclaimed
  // as that same page.
  if (newPage == kNotSet) {
    result = mainStream->RequestSpace(kPageSize, true, false, &position);
    newPage = position / kPageSize;
  } else {
    result = mainStream->ReclaimSpace(kPageSize, newPage * kPageSize);
  }
  if (result != NO_ERROR) return result;
  uint8_t firstHalf[kPageSize], secondHalf[kPageSize];
  Change change;
  change.type = kPageSplit;
  change.a = page;
  change.b = newPage;
  // Both halves are built before anything is written, because WritePageImage replaces the image
  // they are copied from. The split position is read early for the same reason.
  result = CopyFkpDataRange(0, crun / 2, firstHalf, &change.first);
  if (result == NO_ERROR) result = CopyFkpDataRange(crun / 2, crun - crun / 2, secondHalf, &change.first);
  const uint32_t splitAt = RunBoundary(crun / 2);
  // The new page is written first, so the old one still holds all the runs if that fails. Writing
  // the old page second also leaves it as the current page.
  if (result == NO_ERROR) result = WritePageImage(newPage, secondHalf);
  if (result == NO_ERROR) result = WritePageImage(page, firstHalf);
  if (result == NO_ERROR) result = InsertBte(index, splitAt, newPage);
  ClearFkpCache();
  ClearBteCache();
  return result == NO_ERROR ? LogChange(change) : result;
}

// Undoes a split: the runs of both pages go back onto the first, with each grpprl at its logged
// offset rather than packed anew. Later undo steps use those offsets, so the old layout has to
// return exactly.
BrmResult DPx::MergeFkp(uint32_t page, uint32_t secondPage, const std::vector<uint8_t>& offsets) {
  uint8_t second[kPageSize];
  BrmResult result = SwitchFkpsByPage(secondPage);
  if (result != NO_ERROR) return result;
  // Switching to the first page overwrites image, so the second page is kept in a copy.
  std::memcpy(second, image, kPageSize);
  result = SwitchFkpsByPage(page);
  if (result != NO_ERROR) return result;
  const uint32_t n1 = GetFkpEntryCount();
  const uint32_t n2 = second[kPageSize - 1];
  const uint32_t n = n1 + n2;
  // There must be one logged offset for each run, and the tables must end before the last byte,
  // which holds the run count.
  if (offsets.size() != n || 4 * (n + 1) + descriptorSize * n > kPageSize - 1) return wdmErrUnknown;
  uint8_t out[kPageSize] = {};
  const DByteView secondView(second, kPageSize);
  for (uint32_t i = 0; i <= n1; ++i) PutU32(out, 4 * i, RunBoundary(i));
  // Starts at 1 because the second page's first boundary repeats the first page's last one.
  for (uint32_t i = 1; i <= n2; ++i) PutU32(out, 4 * (n1 + i), secondView.U32(4 * i));
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t offset = 2u * offsets[i];
    const uint8_t* from = i < n1 ? image : second;
    const uint32_t k = i < n1 ? i : i - n1;
    const uint32_t count = i < n1 ? n1 : n2;
    std::memcpy(out + 4 * (n + 1) + descriptorSize * i, from + 4 * (count + 1) + descriptorSize * k, descriptorSize);
    // The whole descriptor is copied first for its other bytes; then its offset byte is replaced
    // by the one from before the split.
    out[4 * (n + 1) + descriptorSize * i] = offsets[i];
    if (offset == 0) continue;
    const uint32_t stored = 2u * from[4 * (count + 1) + descriptorSize * k];
    uint32_t at = 0, length = 0;
    if (stored == 0 || !LocateGrpprl(from, stored, &at, &length) || offset + StoredSize(length) > GrpprlAreaEnd())
      return wdmErrUnknown;
    std::vector<uint8_t> grpprl(from + at, from + at + length);
    WriteStored(out, offset, length, grpprl.data());
  }
  out[kPageSize - 1] = static_cast<uint8_t>(n);
  uint32_t index = 0;
  result = FindBteOfPage(page, &index);
  // The second page's entry follows the first's. Removing it drops the boundary between them, so
  // the first entry then reaches to the end of the second.
  if (result == NO_ERROR) result = RemoveBte(index + 1);
  if (result == NO_ERROR) result = mainStream->FreeSpace(secondPage * kPageSize, kPageSize);
  recentPages.Clear();
  if (result == NO_ERROR) result = WritePageImage(page, out);
  ClearBteCache();
  return result;
}

// The bin table holds bteCount + 1 positions followed by bteCount pages. Positions 0, 100, 200
// with pages A, B become 0, 50, 100, 200 with A, C, B after inserting 50 and C at index 0. An
// index equal to bteCount appends an entry, and fc is then its end.
BrmResult DPx::InsertBte(uint32_t index, uint32_t fc, uint32_t page) {
  if (index > bteCount) return wdmErrEntryIndexOutOfRange;
  uint8_t bytes[4];
  PutU32(bytes, 0, fc);
  BrmResult result = bin.SetPosition(0, 4 * (index + 1));
  if (result == NO_ERROR) result = bin.InsertData(4, bytes);
  const uint32_t pageIndex = std::min(index + 1, bteCount);
  PutU32(bytes, 0, page);
  // The position inserted above has already pushed the pages back by four bytes, hence bteCount +
  // 2.
  if (result == NO_ERROR) result = bin.SetPosition(0, 4 * (bteCount + 2) + 4 * pageIndex);
  if (result == NO_ERROR) result = bin.InsertData(4, bytes);
  if (result == NO_ERROR) ++bteCount;
  ClearBteCache();
  return result;
}

// Removes a page and the position where its entry starts, so the entry before it takes over its
// range. When the last entry goes, the caller must set the new last end itself.
BrmResult DPx::RemoveBte(uint32_t index) {
  if (index >= bteCount) return wdmErrEntryIndexOutOfRange;
  // The page goes first, while its place can still be worked out from the unchanged number of
  // positions.
  BrmResult result = bin.SetPosition(0, 4 * (bteCount + 1) + 4 * index);
  if (result == NO_ERROR) result = bin.RemoveData(4);
  if (result == NO_ERROR) result = bin.SetPosition(0, 4 * index);
  if (result == NO_ERROR) result = bin.RemoveData(4);
  if (result == NO_ERROR) --bteCount;
  ClearBteCache();
  return result;
}

// Appends a run to the last page and moves the bin table's end with it. kNewGrpprl stores the
// given bytes; any other offset is used as it is, with 0 for no grpprl. Nothing is logged here,
// since typed runs are logged by comparison at the end of the change.
BrmResult DPx::AddFinalFkpEntry(uint32_t end, uint32_t length, const uint8_t* grpprl, uint32_t offset) {
  uint32_t index = 0;
  BrmResult result = SwitchToLastPage(&index);
  if (result != NO_ERROR) return result;
  const uint32_t crun = GetFkpEntryCount();
  uint32_t stored = 0;
  if (offset != kNewGrpprl) {
    stored = offset;
  } else if (length > 0) {
    stored = (GetFkpMinGrpprlPosition() - StoredSize(length)) & ~1u;
  }
  const uint32_t descriptors = 4 * (crun + 1);
  const uint32_t lowest = GetFkpMinGrpprlPosition();
  // The grown descriptors must stay below every stored grpprl, the new one included.
  if (offset == kNewGrpprl && length > 0 && lowest < StoredSize(length) + descriptors) return wdmErrUnknown;
  // The run count is a single byte, so 255 is the most a page can hold. The smaller of stored and
  // lowest is compared because redo may pass an offset below every grpprl now in use.
  if (crun >= 0xFF || descriptors + 4 + descriptorSize * (crun + 1) > (stored != 0 ? std::min(stored, lowest) : lowest))
    return wdmErrUnknown;
  // The new boundary goes where the descriptors begin, so they are moved up by four first. With 2
  // runs and one-byte descriptors they move from 12 to 16, and the new descriptor lands at 18.
  std::memmove(image + descriptors + 4, image + descriptors, descriptorSize * crun);
  PutU32(image, descriptors, end);
  uint8_t* descriptor = image + descriptors + 4 + descriptorSize * crun;
  std::memset(descriptor, 0, descriptorSize);
  descriptor[0] = static_cast<uint8_t>(stored / 2);
  if (offset == kNewGrpprl && length > 0) WriteStored(image, stored, length, grpprl);
  image[kPageSize - 1] = static_cast<uint8_t>(crun + 1);
  ClearFkpCache();
  result = WritePage();
  if (result == NO_ERROR) result = SetBteByIndex(index, nullptr, &end, nullptr);
  return result;
}

// Takes the last run off the last page. It needs an earlier boundary only, so a page's single run
// can go too, leaving an empty page whose end is its first boundary.
BrmResult DPx::RemoveFinalFkpEntry() {
  uint32_t index = 0;
  BrmResult result = SwitchToLastPage(&index);
  if (result != NO_ERROR) return result;
  const uint32_t crun = GetFkpEntryCount();
  if (crun == 0) return wdmErrCantFindAffectedFkpRange;
  const uint32_t removed = DescriptorOffset(crun - 1);
  const uint32_t descriptors = 4 * (crun + 1);
  // The descriptors slide down over the last boundary, and the bytes left behind them are cleared.
  std::memmove(image + descriptors - 4, image + descriptors, descriptorSize * (crun - 1));
  std::memset(image + descriptors - 4 + descriptorSize * (crun - 1), 0, 4 + descriptorSize);
  image[kPageSize - 1] = static_cast<uint8_t>(crun - 1);
  // The run count is already lowered here, so the removed run no longer counts as a user of its
  // grpprl.
  ForgetGrpprl(removed);
  ClearFkpCache();
  const uint32_t end = RunBoundary(crun - 1);
  result = WritePage();
  if (result == NO_ERROR) result = SetBteByIndex(index, nullptr, &end, nullptr);
  return result;
}

// Starts a page with one run and appends it to the bin table. As in SplitFkp, kNotSet asks for
// fresh space and a given number reclaims that page for redo.
BrmResult DPx::CreateNewFkpAndPopulate(uint32_t page, uint32_t start, uint32_t end, uint32_t length,
                                       const uint8_t* grpprl) {
  if (length > kGrpprlBufferSize) return wdmErrUnknown;
  uint32_t position = 0;
  BrmResult result = NO_ERROR;
  if (page == kNotSet) {
    result = mainStream->RequestSpace(kPageSize, true, false, &position);
    page = position / kPageSize;
  } else {
    result = mainStream->ReclaimSpace(kPageSize, page * kPageSize);
  }
  if (result != NO_ERROR) return result;
  uint8_t out[kPageSize] = {};
  PutU32(out, 0, start);
  PutU32(out, 4, end);
  if (length > 0) {
    const uint32_t at = (GrpprlAreaEnd() - StoredSize(length)) & ~1u;
    WriteStored(out, at, length, grpprl);
    // The page's only descriptor follows two boundaries, so it is at 8. It stays 0 when there is
    // no grpprl.
    out[8] = static_cast<uint8_t>(at / 2);
  }
  out[kPageSize - 1] = 1;
  result = WritePageImage(page, out);
  if (result == NO_ERROR) result = InsertBte(bteCount, end, page);
  return result;
}

// Does one step and leaves done false while work remains, so the caller repeats the call until
// done is set or an error comes back.
BrmResult DPx::FormatRange(uint32_t start, uint32_t end, const uint8_t* newGrpprl, uint32_t newLength,
                           const uint8_t* oldGrpprl, uint32_t oldLength, bool* done, uint32_t* runEnd) {
  *done = false;
  // A change that watches the runs typed into it (not a formatting change) logs them before a format
  // step splits or rewrites them, and watches again from the pages the step leaves. Logged at the
  // change's end instead, the runs a split made would be logged as typed too, and undo would take
  // them away before the step that made them is undone.
  const bool watched = state.bte != kNotSet;
  BrmResult result = watched ? ComputeChangeFromFormatState() : NO_ERROR;
  if (result == NO_ERROR) result = FormatStep(start, end, newGrpprl, newLength, oldGrpprl, oldLength, done, runEnd);
  // Watching is resumed even after a failed step, and the step's own error is the one returned.
  if (watched) {
    const BrmResult stored = StoreFormatState();
    if (result == NO_ERROR) result = stored;
  }
  return result;
}

// One step: a run the range covers whole gets the new grpprl, another run is split at the range's
// edge; a page without room for either is split first and the step is left to be taken again.
BrmResult DPx::FormatStep(uint32_t start, uint32_t end, const uint8_t* newGrpprl, uint32_t newLength,
                          const uint8_t* oldGrpprl, uint32_t oldLength, bool* done, uint32_t* runEnd) {
  uint32_t run = 0;
  BrmResult result = SwitchFkpToOffset(start, &run);
  if (result != NO_ERROR) return result;
  const uint32_t runStart = RunBoundary(run);
  const uint32_t runFinish = RunBoundary(run + 1);
  // This is the run's end before the step. A split made below can leave a shorter run at start.
  if (runEnd != nullptr) *runEnd = runFinish;
  const uint32_t page = currentPage;
  if (start == runStart && end >= runFinish) {
    FormatEditType type = kUnchanged;
    uint32_t offset = 0;
    result = GetFormatEditType(run, newGrpprl, newLength, oldGrpprl, oldLength, &type, &offset);
    if (result == NO_ERROR && type == kUnchanged) *done = true;
    if (result == NO_ERROR && type == kPointAtOther) {
      result = ModifyGrpprlOffset(run, offset, oldGrpprl, oldLength);
      *done = result == NO_ERROR;
    }
    if (result == NO_ERROR && type == kModifyInPlace) {
      const uint32_t oldSize = StoredSize(oldLength), newSize = StoredSize(newLength);
      // Only the growth has to fit, plus two bytes for even offsets. Without that room the page is
      // split and done stays false; the next call finds the run again, perhaps on the new page.
      if (newSize > oldSize && GetFkpSizeAvailable() < newSize - oldSize + 2) {
        result = SplitFkp(page, kNotSet);
      } else {
        result = ModifyGrpprl(run, newGrpprl, newLength, kKeepPosition);
        *done = result == NO_ERROR;
      }
    }
    if (result == NO_ERROR && type == kStoreNew) {
      if (GetFkpSizeAvailable() < StoredSize(newLength) + 2) {
        result = SplitFkp(page, kNotSet);
      } else {
        result = InsertGrpprl(run, newGrpprl, newLength);
        *done = result == NO_ERROR;
      }
    }
  } else if (GetFkpSizeAvailable() < 4 + descriptorSize + 1) {
    result = SplitFkp(page, kNotSet);
  } else {
    // For the range 10 to 20 in a run from 0 to 30, the first step splits at 10. The second finds
    // a run starting at 10 and splits it at 20, and the third formats the run from 10 to 20.
    result = SplitFkpRange(run, start == runStart ? end : start);
  }
  ClearFkpCache();
  ClearBteCache();
  return result;
}

// A length of 0 is accepted but leaves an earlier override in place; it does not clear it.
BrmResult DPx::SetBaseOverrideFormat(const uint8_t* grpprl, uint32_t length) {
  if (length == 0) return NO_ERROR;
  if (grpprl == nullptr || length > kGrpprlBufferSize) return generalErrInvalidParameter;
  baseOverride.assign(grpprl, grpprl + length);
  baseOverrideSet = true;
  return NO_ERROR;
}

// With a null buffer only the length is returned, so a caller can ask for the size first. A buffer
// that is passed must hold the whole override.
void DPx::GetBaseOverrideFormat(uint8_t* grpprl, uint32_t* length) const {
  *length = static_cast<uint32_t>(baseOverride.size());
  if (grpprl != nullptr && !baseOverride.empty()) std::memcpy(grpprl, baseOverride.data(), baseOverride.size());
}

void DPx::FilterGrpprl(uint8_t*, uint32_t*, bool* changed) const { *changed = false; }

// Picks the format for typed text: the base override if there is one, else the grpprl of the run
// at reference, else none. fresh says that the bytes must be stored; otherwise sharedOffset can be
// used on the last page.
BrmResult DPx::ChooseTypedGrpprl(uint32_t reference, std::vector<uint8_t>* grpprl, bool* fresh,
                                 uint32_t* sharedOffset) {
  *sharedOffset = 0;
  if (!baseOverride.empty()) {
    *grpprl = baseOverride;
    *fresh = true;
    return NO_ERROR;
  }
  BrmResult result = SwitchFkpsByOffset(reference);
  if (result != NO_ERROR) return result;
  uint32_t run = 0;
  // Text no run covers has the default format: text typed after it takes that too.
  if (FindNextApplicableFkpEntry(reference, &run, nullptr, nullptr) != NO_ERROR) {
    grpprl->clear();
    *fresh = false;
    return NO_ERROR;
  }
  uint32_t length = 0;
  uint8_t buffer[kGrpprlBufferSize];
  uint32_t offset = 0;
  result = GetFkpEntryByIndex(run, nullptr, nullptr, &offset, &length, buffer);
  if (result != NO_ERROR) return result;
  bool changed = false;
  FilterGrpprl(buffer, &length, &changed);
  grpprl->assign(buffer, buffer + length);
  // An offset means something only on its own page. The new run goes to the last page, so a
  // reference on another page makes the grpprl fresh, as does a filter that changed it.
  const uint32_t referencePage = currentPage;
  uint32_t last = 0;
  result = GetBteByIndex(bteCount - 1, nullptr, nullptr, &last);
  *fresh = changed || referencePage != last;
  *sharedOffset = offset;
  return result;
}

// Adds a run for typed text. It begins at the end of the last run, since runs follow each other
// without gaps; start is not used.
BrmResult DPx::AddText(uint32_t start, uint32_t end, uint32_t reference) {
  (void)start;
  std::vector<uint8_t> grpprl;
  bool fresh = false;
  uint32_t shared = 0;
  BrmResult result = ChooseTypedGrpprl(reference, &grpprl, &fresh, &shared);
  if (result == NO_ERROR) result = SwitchToLastPage(nullptr);
  if (result != NO_ERROR) return result;
  const auto length = static_cast<uint32_t>(grpprl.size());
  const bool store = fresh && length > 0;
  const uint32_t last = RunBoundary(GetFkpEntryCount());
  if (HasRoomForRun(GetFkpSizeAvailable(), store, length))
    return AddFinalFkpEntry(end, length, grpprl.data(), store ? kNewGrpprl : (length > 0 ? shared : 0));
  // A new page cannot share a grpprl with the old one, so the bytes are handed over whatever fresh
  // says.
  return CreateNewFkpAndPopulate(kNotSet, last, end, length, grpprl.data());
}

BrmResult DPx::AppendText(uint32_t, uint32_t end) { return MoveLastRunEnd(end); }

// The end of the text is kept twice, as the page's last boundary and as the bin table's last
// position, so both are set here.
BrmResult DPx::MoveLastRunEnd(uint32_t end) {
  uint32_t index = 0;
  BrmResult result = SwitchToLastPage(&index);
  if (result != NO_ERROR) return result;
  PutU32(image, 4 * GetFkpEntryCount(), end);
  ClearFkpCache();
  result = WritePage();
  return result == NO_ERROR ? SetBteByIndex(index, nullptr, &end, nullptr) : result;
}

// RemoveLastChar asks this to choose between dropping the last run and only shortening it.
bool DPx::RemovesWholeRun() const { return true; }

// Pulls the bin table's end back to the last page's last boundary when it lies beyond it; an end
// that is too low is left alone. The check is made only when both words tested in the block are
// zero.
BrmResult DPx::CheckData() {
  const wdFIB* block = fib != nullptr ? fib->GetFib() : nullptr;
  if (block == nullptr || block->shortWords[1] != 0 || block->shortWords[3] != 0 || bteCount == 0) return NO_ERROR;
  uint32_t index = 0, end = 0;
  BrmResult result = SwitchToLastPage(&index);
  if (result == NO_ERROR) result = GetBteByIndex(index, nullptr, &end, nullptr);
  if (result != NO_ERROR || GetFkpEntryCount() == 0) return result;
  const uint32_t last = RunBoundary(GetFkpEntryCount());
  return end > last ? SetBteByIndex(index, nullptr, &last, nullptr) : NO_ERROR;
}

// Acts only if the last run ends right behind the character, which takes two positions: for
// position 100 the run must end at 102. Any other end is left alone and counts as success.
BrmResult DPx::RemoveLastChar(uint32_t position) {
  uint32_t index = 0;
  BrmResult result = SwitchToLastPage(&index);
  if (result != NO_ERROR) return result;
  const uint32_t crun = GetFkpEntryCount();
  if (crun == 0 || RunBoundary(crun) != position + 2) return NO_ERROR;
  if (!RemovesWholeRun()) return MoveLastRunEnd(position);
  // The run goes whatever its length, and RemoveFinalFkpEntry sets the bin table's end to its
  // former start.
  if (crun > 1) return RemoveFinalFkpEntry();
  // The page holds only that run: it goes with its bin-table entry.
  if (bteCount < 2) return MoveLastRunEnd(position);
  // The page number is kept for FreeSpace because the bin table forgets it in the next step.
  const uint32_t page = currentPage;
  result = RemoveBte(index);
  if (result == NO_ERROR) result = mainStream->FreeSpace(page * kPageSize, kPageSize);
  // image still holds the removed page, so its first boundary can be read as the new end of the
  // text. ForgetPages must wait until after that.
  uint32_t start = RunBoundary(0);
  if (result == NO_ERROR) result = SetBteByIndex(bteCount - 1, nullptr, &start, nullptr);
  ForgetPages();
  return result;
}

}  // namespace lettrino
