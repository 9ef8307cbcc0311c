#include "platform/core/InsertionSort.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsNegative(short result) { return (static_cast<unsigned short>(result) & 0x8000) != 0; }

}  // namespace

void DInsertionSort(void* base, short count, short elementSize, DInsertionSortCompare compare, int user) {
  if (base == nullptr || compare == nullptr || count < 2 || elementSize <= 0) return;
  const size_t size = static_cast<size_t>(elementSize);
  char* scratch = static_cast<char*>(std::malloc(size));
  if (scratch == nullptr) return;
  char* elements = static_cast<char*>(base);
  auto at = [&](long i) { return elements + static_cast<size_t>(i) * size; };

  for (long i = 1; i < count; ++i) {
    char* cur = at(i);
    if (compare(at(i - 1), cur, user) <= 0) continue;
    // Binary search of the sorted prefix [0, i - 1]; an equal element moves lo past itself, so
    // cur lands after everything equal to it.
    long lo = 0;
    long hi = i - 1;
    while (lo < hi) {
      long mid = lo + (hi - lo) / 2;
      if (IsNegative(compare(cur, at(mid), user))) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    long position = IsNegative(compare(cur, at(lo), user)) ? lo : lo + 1;
    if (position >= i) continue;
    std::memcpy(scratch, cur, size);
    std::memmove(at(position + 1), at(position), static_cast<size_t>(i - position) * size);
    std::memcpy(at(position), scratch, size);
  }
  std::free(scratch);
}
