// Memory callbacks for tests and benchmarks of the engine: they count live and peak bytes, so that a
// closed workbook can be seen to leave none behind, and refuse whatever would take the live bytes
// above a budget, so that paging and failure paths can be driven.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/os/OsMemory.h"

namespace officina::test {

struct BudgetMem {
  static constexpr size_t kHeader = 16;  // the block's size, kept in front of it
  size_t budget = SIZE_MAX;
  size_t live = 0;
  size_t peak = 0;
  size_t refused = 0;
  size_t allocations = 0;          // allocations and reallocations asked for
  size_t refuse_at = SIZE_MAX;     // the one (counting from 0) that is refused, to fail each in turn
  // What the available-memory query reports; 0: what is left of the budget, or the host's memory
  // when there is no budget.
  uint64_t available = 0;

  static size_t& Size(void* block) { return *reinterpret_cast<size_t*>(static_cast<unsigned char*>(block) - kHeader); }

  static void* Alloc(void* c, size_t n) { return Realloc(c, nullptr, n); }
  static void* AllocZeroed(void* c, size_t n) {
    auto* m = static_cast<BudgetMem*>(c);
    if (!m->Admits(0, n) || n > SIZE_MAX - kHeader) return nullptr;
    auto* p = static_cast<unsigned char*>(std::calloc(1, n + kHeader));
    if (p == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(p) = n;
    m->Count(0, n);
    return p + kHeader;
  }
  static void Free(void* c, void* block) {
    if (block == nullptr) return;
    static_cast<BudgetMem*>(c)->Count(Size(block), 0);
    std::free(static_cast<unsigned char*>(block) - kHeader);
  }
  static void* Realloc(void* c, void* block, size_t n) {
    auto* m = static_cast<BudgetMem*>(c);
    const size_t old_size = block != nullptr ? Size(block) : 0;
    if (!m->Admits(old_size, n)) return nullptr;
    void* base = block != nullptr ? static_cast<unsigned char*>(block) - kHeader : nullptr;
    auto* p = static_cast<unsigned char*>(std::realloc(base, n + kHeader));
    if (p == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(p) = n;
    m->Count(old_size, n);
    return p + kHeader;
  }
  static uint64_t Available(void* c) {
    auto* m = static_cast<BudgetMem*>(c);
    if (m->available != 0) return m->available;
    if (m->budget != SIZE_MAX) return m->live < m->budget ? m->budget - m->live : 0;
    brm_mem host{};
    cel_os_get_mem(&host);
    return host.available(host.context);
  }
  brm_mem Mem() { return brm_mem{Alloc, Free, Realloc, Available, this, AllocZeroed}; }

 private:
  // Counts the request and answers whether it is granted.
  bool Admits(size_t old_size, size_t n) {
    if (allocations++ == refuse_at) {
      ++refused;
      return false;
    }
    return Fits(old_size, n);
  }
  bool Fits(size_t old_size, size_t n) {
    if (live - old_size <= budget && n <= budget - (live - old_size)) return true;
    ++refused;
    return false;
  }
  void Count(size_t old_size, size_t n) {
    live = live - old_size + n;
    if (live > peak) peak = live;
  }
};

}  // namespace officina::test
