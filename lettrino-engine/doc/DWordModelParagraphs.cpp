// The paragraph-level cache of the binary model: one range per paragraph of every story in document
// order, with its table depth, row end and list. A document this program saved brings its cache; a
// working copy reopened brings the one built before; otherwise it is built at open from the
// paragraph pages, its positions appended to the table stream, its entries from each paragraph's
// properties in batches.
#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "platform/core/ByteOrder.h"

namespace lettrino {

namespace word_model_paragraphs {

constexpr uint16_t kSavedByThisProgram = 0x4E4C;
constexpr unsigned kBatch = 1024;
constexpr uint32_t kMaxDepth = 255;
// The stored cache is written through a buffer of this many bytes.
constexpr size_t kWriteChunk = 16384;

}  // namespace word_model_paragraphs

using namespace word_model_paragraphs;

BrmResult DWordModel::GenerateLvcEntryFromPap(const wdSmallPAP& pap, std::vector<DLvc::ListStart>* starts,
                                              uint32_t index, LvcEntry* entry) {
  *entry = LvcEntry();
  if (pap.fInTable != 0) {
    const uint32_t depth = pap.itap <= 0 ? 1 : static_cast<uint32_t>(pap.itap);
    if (depth > kMaxDepth) return wdmErrMaxTableEmbeddingExceeded;
    entry->depth = static_cast<uint8_t>(depth);
    if (pap.fTtp != 0 || pap.fInnerTtp != 0) entry->Set(LvcEntry::kRowEnd, true);
  }
  int32_t lsid = 0;
  if (pap.ilfo != 0 && listOverrides != nullptr && listOverrides->GetLsid(pap.ilfo, &lsid) == NO_ERROR &&
      pap.ilvl <= LvcEntry::kMaxLevel) {
    entry->lfo = pap.ilfo;
    entry->lsid = static_cast<uint32_t>(lsid);
    entry->SetLevel(pap.ilvl);
    auto at = std::lower_bound(starts->begin(), starts->end(), entry->lsid,
                               [](const DLvc::ListStart& s, uint32_t id) { return s.lsid < id; });
    if (at == starts->end() || at->lsid != entry->lsid) {
      starts->insert(at, DLvc::ListStart{entry->lsid, index});
      entry->Set(LvcEntry::kListStart, true);
    }
  }
  return NO_ERROR;
}

// A cache taken from the file must cover every paragraph, with depths up to 255 and levels up to 8.
bool DWordModel::ParagraphCacheUsable() const {
  const uint32_t count = paragraphCache->GetCount();
  if (count == 0) return false;
  uint32_t first = 0, end = 0;
  if (paragraphCache->GetRangeByIndex(count - 1, &first, &end, nullptr) != NO_ERROR) return false;
  if (end < static_cast<uint32_t>(fib->GetTotalTextCount())) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (paragraphCache->Entry(i).Level() > LvcEntry::kMaxLevel) return false;
  }
  return true;
}

BrmResult DWordModel::LoadParagraphCharacterBounds(unsigned, bool fresh) {
  objects[kSlotParagraphCache] = paragraphCache = new (std::nothrow) DLvc();
  if (paragraphCache == nullptr) return wdmErrMemoryError;
  const uint16_t savedBy = fib->GetFib()->shortWords[(36 - 32) / 2];
  const bool stored = fib->GetDataLength(DLvc::kKind) != 0;
  if (stored && (savedBy == kSavedByThisProgram || !fresh)) {
    BrmResult rc = paragraphCache->Load(&loadParams, DLvc::kKind);
    if (rc == NO_ERROR && ParagraphCacheUsable()) return NO_ERROR;
    objects[kSlotParagraphCache] = nullptr;
    paragraphCache->UnLoad(true);
    delete paragraphCache;
    objects[kSlotParagraphCache] = paragraphCache = new (std::nothrow) DLvc();
    if (paragraphCache == nullptr) return wdmErrMemoryError;
  }
  return BuildParagraphCache();
}

BrmResult DWordModel::BuildParagraphCache() {
  const int32_t totalCount = fib->GetTotalTextCount();
  const uint32_t total = totalCount > 0 ? static_cast<uint32_t>(totalCount) : 0;
  // The paragraph ends, found without the cache (in blocks: no copy of the whole as it grows).
  std::deque<uint32_t> cps{0};
  for (uint32_t cp = 0; cp < total;) {
    uint32_t first = 0, end = 0;
    BrmResult rc = GetParagraphFormat(cp, &first, &end, nullptr);
    if (rc != NO_ERROR) return rc;
    if (end <= cp) return wdmErrFilePositionError;
    end = std::min(end, total);
    cps.push_back(end);
    cp = end;
  }
  const uint32_t count = static_cast<uint32_t>(cps.size() - 1);
  cps.back() += DLvc::kFinalSlack;
  const uint64_t size64 = 4ull * cps.size() + 8ull * count;
  if (size64 > 0x7FFFFFFFull) return wdmErrMemoryError;
  uint32_t position = 0;
  // The block comes zero-filled with the stream at its start: the positions are written a chunk at a
  // time and the entries stay empty; the cache is in memory once, when it loads.
  BrmResult rc = copies.table->RequestSpace(static_cast<uint32_t>(size64), false, true, &position);
  std::vector<uint8_t> chunk(kWriteChunk);
  size_t filled = 0;
  const auto flush = [&]() {
    unsigned written = 0;
    if (rc == NO_ERROR && filled != 0) rc = copies.table->Write(static_cast<unsigned>(filled), chunk.data(), &written);
    if (rc == NO_ERROR && written != filled) rc = vfileErrOutOfStorageSpace;
    filled = 0;
  };
  for (const uint32_t cp : cps) {
    if (rc != NO_ERROR) break;
    if (filled + 4 > chunk.size()) flush();
    put_le32(static_cast<int>(cp), reinterpret_cast<char*>(&chunk[filled]));
    filled += 4;
  }
  std::deque<uint32_t>().swap(cps);
  flush();
  std::vector<uint8_t>().swap(chunk);
  if (rc != NO_ERROR) return rc;
  fib->SetDataPos(DLvc::kKind, position);
  fib->SetDataLength(DLvc::kKind, static_cast<uint32_t>(size64));
  rc = paragraphCache->Load(&loadParams, DLvc::kKind);
  // The entries, from each paragraph's properties, a batch of paragraphs at a time.
  std::vector<DLvc::ListStart> starts;
  std::vector<wdSmallPAP> batch;
  for (uint32_t first = 0; rc == NO_ERROR && first < count; first += kBatch) {
    const uint32_t last = std::min(count, first + kBatch);
    batch.assign(last - first, wdSmallPAP());
    for (uint32_t i = first; rc == NO_ERROR && i < last; ++i) {
      uint32_t start = 0;
      rc = paragraphCache->GetRangeByIndex(i, &start, nullptr, nullptr);
      if (rc == NO_ERROR) rc = GetParagraphFormat(start, nullptr, nullptr, &batch[i - first]);
    }
    for (uint32_t i = first; rc == NO_ERROR && i < last; ++i) {
      LvcEntry entry;
      rc = GenerateLvcEntryFromPap(batch[i - first], &starts, i, &entry);
      uint32_t head = 0;
      std::memcpy(&head, &entry, sizeof head);
      if (rc == NO_ERROR && head != 0) rc = paragraphCache->SetRangeByIndex(i, nullptr, nullptr, &entry);
    }
  }
  return rc;
}

}  // namespace lettrino
