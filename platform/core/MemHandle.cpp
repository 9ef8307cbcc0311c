#include "platform/core/MemHandle.h"

#include <cstdlib>
#include <cstring>

DHandleStruct* BrmImplHandleNew(int size) {
  if (size <= 0) return nullptr;
  auto* h = static_cast<DHandleStruct*>(std::malloc(sizeof(DHandleStruct)));
  if (h == nullptr) return nullptr;
  h->data = std::malloc(static_cast<size_t>(size));
  if (h->data == nullptr) {
    std::free(h);
    return nullptr;
  }
  h->size = static_cast<uint32_t>(size);
  h->lockCount = 0;
  return h;
}

void* BrmImplHandleLock(DHandleStruct* h) {
  if (h == nullptr) return nullptr;
  ++h->lockCount;
  return h->data;
}

void BrmImplHandleUnlock(DHandleStruct* h) {
  if (h == nullptr || h->lockCount == 0) return;
  --h->lockCount;
}

uint32_t BrmImplHandleSize(DHandleStruct* h) { return h == nullptr ? 0 : h->size; }

BrmResult BrmImplHandleResize(DHandleStruct* h, uint32_t size) {
  if (h == nullptr || h->data == nullptr || size == 0 || h->lockCount != 0) return NO_ERROR;
  void* grown = std::realloc(h->data, size);
  if (grown == nullptr) return kHandleResizeFailed;
  h->data = grown;
  h->size = size;
  return NO_ERROR;
}

void BrmImplHandleFree(DHandleStruct* h) {
  if (h == nullptr) return;
  std::free(h->data);
  std::free(h);
}

// A locked handle is refused rather than resized in vain (the copy would then run past the old
// end), and so is a size that would not fit the handle's 32-bit size field.
BrmResult DMemHandleAppend(DHandleStruct* h, const void* src, uint32_t n) {
  if (h == nullptr || h->data == nullptr) return generalErrMemoryError;
  if (h->lockCount != 0) return generalErrInvalidParameter;
  if (n == 0) return NO_ERROR;
  if (src == nullptr) return generalErrInvalidParameter;
  if (n > UINT32_MAX - h->size) return generalErrMemoryError;
  uint32_t oldSize = h->size;
  BrmResult result = BrmImplHandleResize(h, oldSize + n);
  if (result != NO_ERROR) return result;
  auto* block = static_cast<char*>(BrmImplHandleLock(h));
  if (block != nullptr) std::memcpy(block + oldSize, src, n);
  BrmImplHandleUnlock(h);
  return block != nullptr ? NO_ERROR : generalErrMemoryError;
}
