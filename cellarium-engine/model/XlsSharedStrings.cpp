/*
 * Packs a binary workbook's shared strings end to end into one growing block and answers questions
 * about them afterwards. Reserve fixes the number of slots, Append copies the strings in order,
 * and Finish hands the arrays to the workbook, so the calls must come in that order. Positions are
 * kept as offsets while building because Grow may move the block; pointers are made once its place
 * is final. From then on the workbook owns the memory and xls_sst_free releases it through the
 * workbook's pool, which must therefore match the pool the builder was given.
 */
#include "cellarium-engine/model/XlsSharedStrings.h"

#include <cstring>

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/xlsx-model/WbCache.h"

namespace {

constexpr size_t kNoText = SIZE_MAX;
constexpr size_t kFirstBlockUnits = 4096;

// A block of the new size holding the old block's first keep bytes; the old block is freed once the
// new one exists. Pools without a reallocating callback get a copy.
void* Resize(const xls_pool* pool, void* block, size_t keep, size_t size) {
  if (pool->mem.realloc != nullptr) return xls_pool_realloc(pool, block, size);
  void* fresh = xls_pool_alloc(pool, size);
  if (fresh == nullptr) return nullptr;
  if (block != nullptr) std::memcpy(fresh, block, keep);
  xls_pool_free(pool, block);
  return fresh;
}

}  // namespace

xls_sst_builder::~xls_sst_builder() {
  xls_pool_free(pool_, text_);
  xls_pool_free(pool_, offsets_);
  xls_pool_free(pool_, rich_);
}

// room_ is set last, so after a failed allocation Append still refuses every string. A count of 0
// gets one slot, which keeps offsets_ non-null and a second Reserve detectable.
BrmResult xls_sst_builder::Reserve(uint32_t count) {
  if (offsets_ != nullptr) return generalErrUnknownError;
  size_t slots = count ? count : 1;
  offsets_ = static_cast<size_t*>(xls_pool_alloc(pool_, slots * sizeof(size_t)));
  rich_ = static_cast<uint8_t*>(xls_pool_alloc(pool_, slots));
  if (offsets_ == nullptr || rich_ == nullptr) return generalErrMemoryError;
  std::memset(rich_, 0, slots);
  room_ = count;
  return NO_ERROR;
}

// Capacities count 16-bit units, hence the doubling to bytes for Resize. A first string of 5000
// units asks for 5001 with its terminator, and 4096 grows to 8192.
BrmResult xls_sst_builder::Grow(size_t units) {
  if (units <= capacity_ - used_) return NO_ERROR;
  size_t wanted = used_ + units;
  size_t capacity = capacity_ ? capacity_ : kFirstBlockUnits;
  while (capacity < wanted) {
    // Keeps the doubled capacity at or below SIZE_MAX / 2, so its size in bytes cannot overflow.
    if (capacity > SIZE_MAX / 4) return generalErrMemoryError;
    capacity *= 2;
  }
  auto* text = static_cast<uint16_t*>(Resize(pool_, text_, used_ * 2, capacity * 2));
  if (text == nullptr) return generalErrMemoryError;
  text_ = text;
  capacity_ = capacity;
  return NO_ERROR;
}

BrmResult xls_sst_builder::Append(const uint16_t* characters, size_t length, bool rich) {
  if (count_ >= room_) return generalErrIndexOutOfRange;
  if (length > 0 && characters == nullptr) return generalErrNULLPointer;
  rich_[count_] = rich ? 1 : 0;
  // An empty text takes a slot but no units, and Finish turns it into a null pointer. Appending
  // "AB", "" and "C" records 0, kNoText and 3, and leaves used_ at 5.
  if (length == 0) {
    offsets_[count_++] = kNoText;
    return NO_ERROR;
  }
  if (length > SIZE_MAX / 4) return generalErrMemoryError;
  BrmResult rc = Grow(length + 1);
  if (rc != NO_ERROR) return rc;
  std::memcpy(text_ + used_, characters, length * 2);
  text_[used_ + length] = 0;
  // The slot counts only from here: a failed Grow leaves count_ alone, and the next Append
  // overwrites the rich flag.
  offsets_[count_++] = used_;
  used_ += length + 1;
  return NO_ERROR;
}

BrmResult xls_sst_builder::Finish(xls_file* wb) {
  if (wb == nullptr) return generalErrNULLPointer;
  if (wb->sst != nullptr || wb->sst_text != nullptr) return generalErrUnknownError;
  // The block shrinks to what the strings take before anything points into it.
  if (used_ > 0 && used_ < capacity_) {
    auto* text = static_cast<uint16_t*>(Resize(pool_, text_, used_ * 2, used_ * 2));
    if (text != nullptr) {
      text_ = text;
      capacity_ = used_;
    }
  }
  auto** strings = static_cast<uint16_t**>(xls_pool_alloc(pool_, (count_ ? count_ : 1) * sizeof(uint16_t*)));
  // Until this allocation succeeds the workbook is untouched and the builder still owns its
  // arrays.
  if (strings == nullptr) return generalErrMemoryError;
  for (uint32_t i = 0; i < count_; ++i) strings[i] = offsets_[i] == kNoText ? nullptr : text_ + offsets_[i];
  wb->sst = strings;
  wb->sst_count = count_;
  wb->sst_text = used_ > 0 ? text_ : nullptr;
  wb->sst_text_units = used_;
  wb->sst_rich = rich_;
  if (used_ == 0) xls_pool_free(pool_, text_);
  xls_pool_free(pool_, offsets_);
  text_ = nullptr;
  offsets_ = nullptr;
  rich_ = nullptr;
  used_ = capacity_ = 0;
  count_ = room_ = 0;
  return NO_ERROR;
}

void xls_sst_free(xls_file* wb) {
  if (wb == nullptr) return;
  xls_pool_free(&wb->pool, wb->sst);
  xls_pool_free(&wb->pool, wb->sst_text);
  xls_pool_free(&wb->pool, wb->sst_rich);
  // Clearing the fields makes the lookups below answer false and lets Finish install another
  // table.
  wb->sst = nullptr;
  wb->sst_text = nullptr;
  wb->sst_rich = nullptr;
  wb->sst_count = 0;
  wb->sst_text_units = 0;
}

bool xls_sst_contains(const xls_file* wb, const uint16_t* text) {
  if (wb != nullptr && xls_is_xlx(wb)) return cel_cache_is_sst(const_cast<xls_file*>(wb), text);
  if (wb == nullptr || text == nullptr || wb->sst_text == nullptr) return false;
  // Compared as addresses: a text from anywhere else is no pointer into the block.
  const auto at = reinterpret_cast<uintptr_t>(text);
  const auto first = reinterpret_cast<uintptr_t>(wb->sst_text);
  // The first test keeps the subtraction from wrapping. The unit count is doubled because
  // addresses count bytes: 5 units at address 1000 cover 1000 to 1009.
  return at >= first && at - first < wb->sst_text_units * 2;
}

bool xls_sst_is_rich(const xls_file* wb, uint32_t index) {
  return wb != nullptr && index < wb->sst_count && wb->sst_rich != nullptr && wb->sst_rich[index] != 0;
}

bool cel_value_is_sst_str(const unsigned short* text) {
  return g_current_wb != nullptr && xls_sst_contains(g_current_wb, text);
}
