// Memory callbacks of the spreadsheet engine and the measure of available memory.
#pragma once

#include <cstdint>

#include "cellarium-engine/io/BrmIo.h"

// Fills the callbacks with the C library's allocator and linux_available_mem; returns 0.
BrmResult cel_os_get_mem(brm_mem* mem);

// Bytes of memory available: (MemFree + Buffers + Cached) of "/proc/meminfo", else the available
// physical pages times the page size, else 0. Saturates instead of wrapping.
uint64_t linux_available_mem();

// The same measure from the text of a meminfo file (0 when MemFree is absent or zero).
uint64_t linux_available_mem_from_text(const char* text);
