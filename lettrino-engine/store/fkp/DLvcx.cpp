/*
 * Keeps the kind-86 bin table at one entry whose page holds one run, so following the text's end
 * means moving one position. Load reads the table through DPx and folds several entries into the
 * first, while CreateDefaultData builds the page and its entry for a document that has none. The
 * end position stands in both the bin table and the page, so AppendText changes the two together
 * and renews the copy in recentPages. Load has to run first, as the streams and the fib come from
 * it.
 */
#include "lettrino-engine/store/fkp/DLvcx.h"

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {

// The descriptor counts 16-bit words, so 0xFE points at byte 2 * 254 = 508; the length byte 2 and
// its two grpprl bytes fill 508 to 510, right below crun at 511.
constexpr uint8_t kLevelDescriptor = 0xFE;  // the stored bytes at 508
constexpr uint8_t kLevelGrpprl[3] = {0x02, 0x01, 0x01};

BrmResult WriteAt(DStream* stream, uint32_t position, const void* data, unsigned size) {
  BrmResult result = stream->Seek(position, IBrmStream::kFromStart);
  unsigned written = 0;
  if (result == NO_ERROR) result = stream->Write(size, data, &written);
  if (result == NO_ERROR && written != size) result = wdmErrFilePositionError;
  return result;
}

void PutLong(uint8_t* bytes, uint32_t value) { DByteWriter(bytes, 4).Put32(0, value); }

}  // namespace

bool DLvcx::LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const {
  return LocateChpx(page, offset, at, length);
}

BrmResult DLvcx::Load(const DataLoadParams* params, DStream* main, DStream* table, uint32_t) {
  (void)table;
  BrmResult result = DPx::Load(params, main, nullptr, kLevelKind);
  if (result == NO_ERROR && bteCount > 1) result = Fold();
  return result;
}

// The other pages are freed while the table still lists them, as their numbers are read from it. A
// number equal to the first page's or outside the stream is skipped.
BrmResult DLvcx::Fold() {
  uint32_t start = 0, end = 0, first = 0;
  BrmResult result = GetBteByIndex(0, &start, nullptr, &first);
  if (result == NO_ERROR) result = GetBteByIndex(bteCount - 1, nullptr, &end, nullptr);
  unsigned size = 0;
  if (result == NO_ERROR) result = mainStream->GetSize(&size);
  for (uint32_t i = 1; result == NO_ERROR && i < bteCount; ++i) {
    uint32_t page = 0;
    result = GetBteByIndex(i, nullptr, nullptr, &page);
    if (result == NO_ERROR && page != first && (uint64_t{page} + 1) * kPageSize <= size)
      result = mainStream->FreeSpace(page * kPageSize, kPageSize);
  }
  if (result != NO_ERROR) return result;
  // One entry from the first start to the last end, on the first page.
  const uint32_t count = bteCount;
  ClearBteCache();
  result = bin.SetPosition(0, 4);
  if (result == NO_ERROR) result = bin.WriteLong(end);
  if (result == NO_ERROR) result = bin.WriteLong(first);
  // The position is now 12, just behind the single entry. With 3 entries the table had 28 bytes:
  // 16 go and 12 stay.
  if (result == NO_ERROR) result = bin.RemoveData(8 * count - 8);
  if (result != NO_ERROR) return result;
  bteCount = 1;
  ClearFkpCache();
  ForgetPages();
  result = SwitchFkpsByPage(first);
  // A damaged first page is accepted as long as it lies inside the stream, because WriteSingleRun
  // rewrites everything but the start position at byte 0.
  if (result == wdmErrCantFindAffectedFkpRange && (uint64_t{first} + 1) * kPageSize <= size) result = NO_ERROR;
  if (result != NO_ERROR) return result;
  return WriteSingleRun(end);
}

BrmResult DLvcx::WriteSingleRun(uint32_t end) {
  PutLong(image + 4, end);
  image[8] = kLevelDescriptor;
  image[508] = kLevelGrpprl[0];
  image[509] = kLevelGrpprl[1];
  image[510] = kLevelGrpprl[2];
  image[kPageSize - 1] = 1;
  // Set by hand because the page may have failed CheckPage before it was rebuilt, and
  // GetFkpEntryCount gives 0 while this is false.
  pageValid = true;
  ClearFkpCache();
  return WritePage();
}

BrmResult DLvcx::AppendText(uint32_t, uint32_t end) {
  if (bteCount == 0) return wdmErrCantFindAffectedFkpRange;
  uint32_t page = 0;
  BrmResult result = GetBteByIndex(0, nullptr, nullptr, &page);
  // The page is brought in before the bin table is written, so a damaged page leaves the table as
  // it was.
  if (result == NO_ERROR) result = SwitchFkpsByPage(page);
  if (result == NO_ERROR) result = SetBteByIndex(0, nullptr, &end, nullptr);
  if (result != NO_ERROR) return result;
  PutLong(image + 4, end);
  ClearFkpCache();
  result = PageBufferAtCurrentPage();
  if (result == NO_ERROR) result = pageBuffer.SetPosition(0, 4);
  if (result == NO_ERROR) result = pageBuffer.WriteLong(end);
  // Without this the cached copy would bring back the old end on the next switch to this page.
  if (result == NO_ERROR) recentPages.Store(currentPage, image);
  return result;
}

// The removed character's position is the new end of the text.
BrmResult DLvcx::RemoveLastChar(uint32_t position) { return AppendText(0, position); }

BrmResult DLvcx::CreateDefaultData(DStream* main, DStream* table) {
  const wdFIB* block = fib->GetFib();
  if (block == nullptr) return generalErrNotInitialized;
  const auto first = static_cast<uint32_t>(block->fcMin);
  const auto last = static_cast<uint32_t>(block->fcMac);
  uint32_t at = 0;
  BrmResult result = main->RequestSpace(kPageSize, true, false, &at);
  if (result != NO_ERROR) return result;
  uint8_t page[kPageSize] = {};
  PutLong(page, first);
  PutLong(page + 4, last);
  page[8] = kLevelDescriptor;
  page[508] = kLevelGrpprl[0];
  page[509] = kLevelGrpprl[1];
  page[510] = kLevelGrpprl[2];
  page[kPageSize - 1] = 1;
  result = WriteAt(main, at, page, kPageSize);
  uint32_t binAt = 0;
  if (result == NO_ERROR) result = table->RequestSpace(12, false, false, &binAt);
  uint8_t entry[12] = {};
  PutLong(entry, first);
  PutLong(entry + 4, last);
  // The entry holds a page number, not a byte position: 2048 becomes page 4, so at has to be a
  // multiple of 512.
  PutLong(entry + 8, at / kPageSize);
  if (result == NO_ERROR) result = WriteAt(table, binAt, entry, sizeof entry);
  if (result != NO_ERROR) return result;
  // DPx::Load reads position and length from the fib after this method returns; 12 bytes, one
  // entry, is the least it accepts.
  fib->SetDataPos(kLevelKind, binAt);
  fib->SetDataLength(kLevelKind, sizeof entry);
  return NO_ERROR;
}

}  // namespace lettrino
