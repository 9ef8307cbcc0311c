/*
 * Supplies the engine's memory callbacks from the C library, passes paging advice for large blocks
 * to the kernel, and estimates available memory. The estimate comes from the text of
 * /proc/meminfo, with the system's free page count as fallback when that yields 0. Its arithmetic
 * saturates, so absurd figures become a huge value instead of wrapping to a small one.
 */
#include "cellarium-engine/os/OsMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void* LinuxMalloc(void*, size_t size) { return std::malloc(size); }
// The C library leaves a block it maps fresh from the kernel unwritten.
void* LinuxCalloc(void*, size_t size) { return std::calloc(1, size); }
void LinuxFree(void*, void* block) { std::free(block); }
void* LinuxRealloc(void*, void* block, size_t size) { return std::realloc(block, size); }
uint64_t LinuxAvailable(void*) { return linux_available_mem(); }

// An unsigned sum that wrapped is smaller than either operand.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// The unsigned decimal after a "Key:" line prefix, without the locale.
bool LineValue(const char* line, const char* key, uint64_t* value) {
  // The key must start the line, so "SwapCached:" is not taken for "Cached:". Digits end at the
  // first other character: "MemFree:  2048 kB" gives 2048, and a line without digits gives 0 but
  // still counts as matched.
  size_t key_length = std::strlen(key);
  if (std::strncmp(line, key, key_length) != 0) return false;
  const char* p = line + key_length;
  while (*p == ' ' || *p == '\t') ++p;
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = SaturatingAdd(SaturatingMul(v, 10), static_cast<uint64_t>(*p - '0'));
  *value = v;
  return true;
}

uint64_t FromPages() {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 for a value it cannot tell; the result is then 0, meaning unknown.
  if (pages <= 0 || page_size <= 0) return 0;
  return SaturatingMul(static_cast<uint64_t>(pages), static_cast<uint64_t>(page_size));
}

// Hands the stretch of whole pages inside the block to advise: advice must never reach a
// neighbour's memory.
template <typename Advise>
void WholePages(void* block, size_t size, Advise advise) {
  const long page = sysconf(_SC_PAGESIZE);
  if (block == nullptr || size == 0 || page <= 0) return;
  // The start is rounded up and the end down, which relies on the page size being a power of two.
  // With 4096-byte pages, a block at 5000 of 10000 bytes yields 8192 to 12288, a single page.
  const uintptr_t mask = static_cast<uintptr_t>(page) - 1;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + mask) & ~mask;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~mask;
  if (end > start) advise(start, end);
}

}  // namespace

BrmResult cel_os_get_mem(brm_mem* mem) {
  if (!mem) return generalErrNULLPointer;
  mem->alloc = LinuxMalloc;
  mem->free = LinuxFree;
  mem->realloc = LinuxRealloc;
  mem->available = LinuxAvailable;
  mem->context = nullptr;
  mem->alloc_zeroed = LinuxCalloc;
  return NO_ERROR;
}

void cel_os_advise_huge_pages(void* block, size_t size) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (size < kHugePage) return;
  WholePages(block, size, [](uintptr_t start, uintptr_t end) {
    // Checked again because rounding can shrink a block of just 2 MB below the limit. The result
    // is ignored: without huge pages the memory works as before.
    if (end - start >= kHugePage) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  });
}

// On private anonymous memory the advised pages lose their contents and read as zeros afterwards,
// so call this only when the data is no longer needed. Bytes in partial pages at either end keep
// their values.
void cel_os_release_pages(void* block, size_t size) {
  WholePages(block, size, [](uintptr_t start, uintptr_t end) {
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  });
}

uint64_t linux_available_mem_from_text(const char* text) {
  uint64_t mem_free = 0, buffers = 0, cached = 0;
  std::string line;
  for (const char* p = text; p && *p;) {
    const char* end = std::strchr(p, '\n');
    line.assign(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    // A last line without a newline moves the pointer onto the terminator, which ends the loop.
    p = end ? end + 1 : p + line.size();
    uint64_t v;
    if (LineValue(line.c_str(), "MemFree:", &v)) mem_free = v;
    else if (LineValue(line.c_str(), "Buffers:", &v)) buffers = v;
    else if (LineValue(line.c_str(), "Cached:", &v)) cached = v;
  }
  // Without a free figure the other two are disregarded, and 0 sends the caller to its fallback.
  if (mem_free == 0) return 0;
  // The figures are in units of 1024 bytes: 1000 free, 200 buffers and 300 cached give 1536000.
  return SaturatingMul(SaturatingAdd(SaturatingAdd(mem_free, buffers), cached), 1024);
}

uint64_t linux_available_mem() {
  std::string text;
  if (FILE* f = std::fopen("/proc/meminfo", "re")) {
    char chunk[4096];
    // Read until nothing more comes, since files under /proc do not report a usable size
    // beforehand.
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
  }
  uint64_t bytes = linux_available_mem_from_text(text.c_str());
  return bytes ? bytes : FromPages();
}
