// Memory callbacks of the spreadsheet engine and the measure of available memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cellarium-engine/io/BrmIo.h"

// Fills the callbacks with the C library's allocator and linux_available_mem; returns 0.
BrmResult cel_os_get_mem(brm_mem* mem);

// Bytes of memory available: (MemFree + Buffers + Cached) of "/proc/meminfo", else the available
// physical pages times the page size, else 0. Saturates instead of wrapping.
uint64_t linux_available_mem();

// The same measure from the text of a meminfo file (0 when MemFree is absent or zero).
uint64_t linux_available_mem_from_text(const char* text);

// Asks the kernel to back the whole huge pages inside a block of several megabytes that is about to
// be filled (a workbook's stream cache) with huge pages: filling it then costs a few page faults
// instead of one for every 4 KB, and first faults are most of the cost of a fresh open. Smaller
// blocks are left alone; the advice is a hint, and a kernel that declines it changes nothing.
void cel_os_advise_huge_pages(void* block, size_t size);

// Gives the memory of the whole pages inside a block the caller no longer reads back to the system
// (they read as zeros if touched again); the pages it shares with its neighbours are left alone.
void cel_os_release_pages(void* block, size_t size);
