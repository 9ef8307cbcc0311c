/*
 * Finds the grpprl of a file position in two steps, from the bin table to a page and from the page
 * to a run. SwitchFkpsByPage brings a page into image, and the run methods read that image alone,
 * so a run index holds only until the next switch. The last bin-table entry, the last run and
 * recent pages are remembered; code that edits or moves the data has to drop them through
 * ClearBteCache, ClearFkpCache and ForgetPages. Load sets the streams and must succeed before the
 * lookups.
 */
#include "lettrino-engine/store/fkp/DPx.h"

#include <cstring>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {

// The stored page number: 22 bits, the others unused.
constexpr uint32_t kPageNumberMask = 0x003FFFFF;

}  // namespace

BrmResult DPx::Load(const DataLoadParams* params, DStream* main, DStream* data, uint32_t dataKind) {
  if (params == nullptr || params->fib == nullptr || params->tableStream == nullptr || main == nullptr)
    return generalErrNULLPointer;
  listeners = params->listenerManager;
  fib = params->fib;
  genericChange = params->genericChange;
  mainStream = main;
  dataStream = data;
  tableStream = params->tableStream;
  kind = dataKind;
  if (fib->GetDataLength(kind) == 0) {
    BrmResult result = CreateDefaultData(mainStream, tableStream);
    if (result != NO_ERROR) return result;
  }
  // Read only now, because CreateDefaultData may just have set position and length in the fib.
  const uint32_t fc = fib->GetDataPos(kind);
  const uint32_t lcb = fib->GetDataLength(kind);
  unsigned tableSize = 0;
  BrmResult result = tableStream->GetSize(&tableSize);
  if (result == NO_ERROR) result = fib->CheckDataRange(kind, tableSize);
  if (result != NO_ERROR) return result;
  // n entries take n + 1 positions and n page numbers of 4 bytes, 8 n + 4 in all: 28 bytes are 3
  // entries. At least one entry is required.
  if (lcb < 12 || (lcb - 4) % 8 != 0) return wdmErrUnknown;
  bteCount = (lcb - 4) / 8;
  result = bin.Load(tableStream, listeners, kind, fc, lcb, lcb * 2 < 40960 ? lcb * 2 : 40960, 50);
  if (result == NO_ERROR) result = pageBuffer.Load(mainStream, listeners, kind, 0, kPageSize, kPageSize, 100);
  // The buffer was opened at offset 0 without reading a page, so it must not count as holding one.
  bufferPage = kNotSet;
  ForgetPages();
  if (result == NO_ERROR) result = CheckBinTable();
  changes.Place(params->extender, params->workingFilePrefix, ChangeFileName());
  if (result == NO_ERROR) result = changes.Open(false);
  if (result == NO_ERROR) result = SeekToChange(params->changeNumber);
  return result;
}

BrmResult DPx::CreateDefaultData(DStream*, DStream*) { return wdmErrUnknown; }

BrmResult DPx::ReadBinLong(uint32_t offset, uint32_t* value) {
  BrmResult result = bin.SetPosition(0, offset);
  unsigned got = 0;
  if (result == NO_ERROR) result = bin.ReadLong(value, &got);
  if (result == NO_ERROR && got != 4) result = wdmErrUnknown;
  return result;
}

BrmResult DPx::CheckBinTable() {
  uint32_t previous = 0;
  // The loop includes bteCount, as there is one more position than entries. Equal neighbours pass;
  // a decrease is refused because the halving in FindNextApplicableBte relies on the order.
  for (uint32_t i = 0; i <= bteCount; ++i) {
    uint32_t fc = 0;
    BrmResult result = ReadBinLong(4 * i, &fc);
    if (result != NO_ERROR) return result;
    if (fc < previous) return wdmErrUnknown;
    previous = fc;
  }
  return NO_ERROR;
}

BrmResult DPx::GetBteByIndex(uint32_t index, uint32_t* start, uint32_t* end, uint32_t* page) {
  if (index >= bteCount) return wdmErrEntryIndexOutOfRange;
  // kNotSet is larger than any index that passes the check above, so a cleared cache is always a
  // miss.
  if (index != bteIndex) {
    // Read into locals first, so a failed read leaves the cached entry whole.
    uint32_t s = 0, e = 0, p = 0;
    BrmResult result = ReadBinLong(4 * index, &s);
    if (result == NO_ERROR) result = ReadBinLong(4 * (index + 1), &e);
    // Page numbers follow all the positions: with 3 entries, the page of entry 1 is at 16 + 4 =
    // 20.
    if (result == NO_ERROR) result = ReadBinLong(4 * (bteCount + 1) + 4 * index, &p);
    if (result != NO_ERROR) return result;
    bteIndex = index;
    bteStart = s;
    bteEnd = e;
    btePage = p & kPageNumberMask;
  }
  if (start != nullptr) *start = bteStart;
  if (end != nullptr) *end = bteEnd;
  if (page != nullptr) *page = btePage;
  return NO_ERROR;
}

BrmResult DPx::SetBteByIndex(uint32_t index, const uint32_t* start, const uint32_t* end, const uint32_t* page) {
  if (index >= bteCount) return wdmErrEntryIndexOutOfRange;
  // Cleared before the first write, so that a failure halfway can't leave old values in the cache.
  ClearBteCache();
  BrmResult result = NO_ERROR;
  if (start != nullptr) result = bin.SetPosition(0, 4 * index);
  if (start != nullptr && result == NO_ERROR) result = bin.WriteLong(*start);
  // An entry's end is also the next entry's start, so this moves both.
  if (end != nullptr && result == NO_ERROR) result = bin.SetPosition(0, 4 * (index + 1));
  if (end != nullptr && result == NO_ERROR) result = bin.WriteLong(*end);
  if (page != nullptr && result == NO_ERROR) result = bin.SetPosition(0, 4 * (bteCount + 1) + 4 * index);
  if (page != nullptr && result == NO_ERROR) result = bin.WriteLong(*page);
  return result;
}

// The first entry ending after fc, or the last one. The bin table's positions ascend (checked at load,
// kept by every edit), so the entry is found by halving: text appended at the stream's end and text
// read back at its place alternate, and a walk from the first entry cost each lookup the whole table.
BrmResult DPx::FindNextApplicableBte(uint32_t fc, uint32_t* page, uint32_t* index) {
  if (bteCount == 0) return wdmErrCantFindAffectedFkpRange;
  uint32_t i = 0;
  // The cached entry is taken when it holds fc, or when it is the last one and fc lies at or past
  // its start. Entries before it end at or before that start, so the halving would give the same
  // answer.
  if (bteIndex != kNotSet && bteIndex < bteCount && fc >= bteStart && (fc < bteEnd || bteIndex + 1 == bteCount)) {
    i = bteIndex;
  } else {
    uint32_t high = bteCount - 1;
    while (i < high) {
      const uint32_t middle = i + (high - i) / 2;
      uint32_t end = 0;
      const BrmResult result = ReadBinLong(4 * (middle + 1), &end);
      if (result != NO_ERROR) return result;
      // An end equal to fc is not after it. With ends 100, 200 and 300 and fc 200, middle is 1,
      // 200 < 200 fails and entry 2 is found. The last entry's end is never tested, so a larger fc
      // lands there too.
      if (fc < end) {
        high = middle;
      } else {
        i = middle + 1;
      }
    }
  }
  if (index != nullptr) *index = i;
  return GetBteByIndex(i, nullptr, nullptr, page);
}

bool DPx::CheckPage(const uint8_t* page) const {
  const uint32_t crun = page[kPageSize - 1];
  // Checked before descriptors are read, so the loop stays inside the page. 1-byte descriptors
  // allow 101 runs, 13-byte ones 29.
  if (4 * (crun + 1) + descriptorSize * crun > kPageSize - 1) return false;
  for (uint32_t i = 0; i < crun; ++i) {
    const uint32_t offset = 2u * page[4 * (crun + 1) + descriptorSize * i];
    uint32_t at = 0, length = 0;
    if (offset != 0 && !LocateGrpprl(page, offset, &at, &length)) return false;
  }
  return true;
}

BrmResult DPx::SwitchFkpsByPage(uint32_t page) {
  // The verdict on the current page is kept, so a damaged page is refused again without being
  // read. ForgetPages makes the next switch look anew.
  if (page == currentPage) return pageValid ? NO_ERROR : wdmErrCantFindAffectedFkpRange;
  ClearFkpCache();
  currentPage = page;
  // False until CheckPage has passed, so that an early return leaves GetFkpEntryCount at 0 and the
  // old image unused.
  pageValid = false;
  unsigned size = 0;
  BrmResult result = mainStream->GetSize(&size);
  if (result != NO_ERROR) return result;
  // The page must lie inside "WordDocument".
  if ((uint64_t{page} + 1) * kPageSize > size) return wdmErrCantFindAffectedFkpRange;
  // A copy found here fills image but leaves the page buffer on another page, which is why writers
  // call PageBufferAtCurrentPage first.
  if (!recentPages.Find(page, image)) {
    // Cleared before the buffer moves, so that a failed move or read can't leave it counted as
    // holding the old page.
    bufferPage = kNotSet;
    result = pageBuffer.SetFileOffset(page * kPageSize);
    if (result == NO_ERROR) result = pageBuffer.SetPosition(0, 0);
    unsigned got = kPageSize;
    if (result == NO_ERROR) result = pageBuffer.ReadData(image, &got);
    if (result == NO_ERROR && got != kPageSize) result = wdmErrCantFindAffectedFkpRange;
    if (result != NO_ERROR) return result;
    bufferPage = page;
    recentPages.Store(page, image);
  }
  // Copies from the cache are checked as well, since a page is stored there before its verdict is
  // known.
  pageValid = CheckPage(image);
  return pageValid ? NO_ERROR : wdmErrCantFindAffectedFkpRange;
}

BrmResult DPx::PageBufferAtCurrentPage() {
  if (bufferPage == currentPage) return NO_ERROR;
  if (currentPage == kNotSet) return wdmErrCantFindAffectedFkpRange;
  bufferPage = kNotSet;
  const BrmResult result = pageBuffer.SetFileOffset(currentPage * kPageSize);
  if (result == NO_ERROR) bufferPage = currentPage;
  return result;
}

// bufferPage is left alone; a caller that also loses trust in the buffer's contents clears it
// separately, as ShiftDataPosition does.
void DPx::ForgetPages() {
  currentPage = kNotSet;
  recentPages.Clear();
}

BrmResult DPx::SwitchFkpsByOffset(uint32_t fc) {
  uint32_t page = 0;
  BrmResult result = FindNextApplicableBte(fc, &page, nullptr);
  return result == NO_ERROR ? SwitchFkpsByPage(page) : result;
}

// i may equal the run count, which gives the end of the last run. The index is not checked here.
uint32_t DPx::RunBoundary(uint32_t i) const { return DByteView(image, kPageSize).U32(4 * i); }

uint32_t DPx::DescriptorOffset(uint32_t i) const {
  // With 2 runs and 13-byte descriptors, the one of run 1 starts at 12 + 13 = 25; a byte of 100
  // there means offset 200.
  return 2u * image[4 * (GetFkpEntryCount() + 1) + descriptorSize * i];
}

BrmResult DPx::FindNextApplicableFkpEntry(uint32_t fc, uint32_t* index, uint32_t* start, uint32_t* end) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  const uint32_t crun = GetFkpEntryCount();
  // The search resumes at the cached run when fc is not before it, which suits reading forward.
  // The cache gives only a starting point, as the boundaries are read again.
  uint32_t i = runIndex != kNotSet && runIndex < crun && fc >= runStart ? runIndex : 0;
  for (; i < crun; ++i) {
    const uint32_t s = RunBoundary(i);
    const uint32_t e = RunBoundary(i + 1);
    // Ranges exclude their end, so an empty run never matches. An fc past the last run ends in the
    // error below, even if the bin table led to this page.
    if (fc < s || fc >= e) continue;
    runIndex = i;
    runStart = s;
    runEnd = e;
    if (index != nullptr) *index = i;
    if (start != nullptr) *start = s;
    if (end != nullptr) *end = e;
    return NO_ERROR;
  }
  return wdmErrCantFindAffectedFkpRange;
}

BrmResult DPx::GetFkpEntryByIndex(uint32_t index, uint32_t* start, uint32_t* end, uint32_t* offset, uint32_t* length,
                                  uint8_t* grpprl, uint32_t capacity) {
  if (!pageValid) return wdmErrCantFindAffectedFkpRange;
  if (index >= GetFkpEntryCount()) return wdmErrEntryIndexOutOfRange;
  const uint32_t stored = DescriptorOffset(index);
  uint32_t at = 0, size = 0;
  if (stored != 0 && !LocateGrpprl(image, stored, &at, &size)) return wdmErrCantFindAffectedFkpRange;
  // The 488-byte limit holds even when only the length is asked for. All checks come before the
  // first output is set, so a failure changes none of them.
  if (size > kGrpprlBufferSize || (grpprl != nullptr && size > capacity)) return wdmErrUnknown;
  if (start != nullptr) *start = RunBoundary(index);
  if (end != nullptr) *end = RunBoundary(index + 1);
  if (offset != nullptr) *offset = stored;
  if (length != nullptr) *length = size;
  if (grpprl != nullptr && size > 0) std::memcpy(grpprl, image + at, size);
  return NO_ERROR;
}

BrmResult DPx::SwitchFkpToOffset(uint32_t fc, uint32_t* index) {
  BrmResult result = SwitchFkpsByOffset(fc);
  return result == NO_ERROR ? FindNextApplicableFkpEntry(fc, index, nullptr, nullptr) : result;
}

BrmResult DPx::GetGrpprlByOffset(uint32_t fc, uint32_t* index, uint32_t* length, uint8_t* grpprl, uint32_t capacity) {
  uint32_t run = 0;
  BrmResult result = SwitchFkpToOffset(fc, &run);
  if (result == NO_ERROR) result = GetFkpEntryByIndex(run, nullptr, nullptr, nullptr, length, grpprl, capacity);
  if (result == NO_ERROR && index != nullptr) *index = run;
  return result;
}

void DPx::ClearFkpCache() {
  runIndex = kNotSet;
  runStart = kNotSet;
  runEnd = kNotSet;
}

// The next GetBteByIndex reads the entry from the bin table again.
void DPx::ClearBteCache() {
  bteIndex = kNotSet;
  bteStart = kNotSet;
  bteEnd = kNotSet;
  btePage = kNotSet;
}

BrmResult DPx::Flush() {
  BrmResult result = bin.Flush();
  if (result == NO_ERROR) result = pageBuffer.Flush();
  if (result == NO_ERROR) result = FlushChangeFile();
  return result;
}

// A shift in the table stream moves the bin table's buffer, one in the main stream the page
// buffer, and other streams are ignored. With page 4 buffered, a shift at 2048 or before makes it
// be read again, while one at 2049 leaves it in place.
BrmResult DPx::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  if (stream == tableStream) return bin.UpdateLocation(position, delta);
  if (stream != mainStream) return NO_ERROR;
  // The copies hold pages where they were; a current page the buffer does not hold is read again.
  recentPages.Clear();
  // Only currentPage is dropped: the buffer may still hold a page the shift does not touch.
  if (bufferPage != currentPage) currentPage = kNotSet;
  // A shift at or before the buffered page moves its bytes to another page number: that page is read
  // again where it now lies.
  if (bufferPage != kNotSet && position <= uint64_t{bufferPage} * kPageSize) {
    bufferPage = kNotSet;
    ForgetPages();
  }
  return pageBuffer.UpdateLocation(position, delta);
}

}  // namespace lettrino
