// Movable memory blocks on the C library's heap. A locked block is never moved or resized; it may
// still be freed.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct DHandleStruct {
  void* data;
  uint32_t size;
  uint32_t lockCount;
};

// What BrmImplHandleResize answers when the heap cannot grow the block.
constexpr BrmResult kHandleResizeFailed = 0xFFFFFFFF;

// A new handle with a block of size bytes; null when size <= 0 or memory runs out.
DHandleStruct* BrmImplHandleNew(int size);
// Raises the lock count and returns the block; null for a null handle.
void* BrmImplHandleLock(DHandleStruct* h);
// Lowers the lock count, never below 0.
void BrmImplHandleUnlock(DHandleStruct* h);
uint32_t BrmImplHandleSize(DHandleStruct* h);
// Resizes an unlocked block, keeping its contents up to the smaller size. A null handle or block,
// a size of 0 or a locked handle leave it as it is and answer 0; kHandleResizeFailed when the
// heap cannot grow it (the handle is then unchanged).
BrmResult BrmImplHandleResize(DHandleStruct* h, uint32_t size);
// Frees the block and the handle, whatever the lock count.
void BrmImplHandleFree(DHandleStruct* h);
// Appends n bytes from src at the end of the block.
BrmResult DMemHandleAppend(DHandleStruct* h, const void* src, uint32_t n);
