/*
 * Sorts result codes into running out of memory, by lookup in a fixed table, and running out of
 * storage, where one code also depends on the free space.
 */
#include "package/host/OverflowCodes.h"

namespace {

constexpr BrmResult kHeapOverflowCodes[] = {
    generalErrMemoryError,     vfileErrMemoryError,     oleErrMemoryAllocationErr,  wdmErrMemoryError,
    vstringErrMemoryError,     wpViewErrMemoryError,    wpActionErrMemoryError,     graphicsErrMemoryError,
    toolbarErrMemoryError,     timerErrMemoryError,     wpResourcesErrMemoryError,  wpPlatformExtenderErrMemoryError,
};

// Bytes below which a file that cannot be made means the storage is full.
constexpr uint32_t kLowStorageBytes = 1000;

}  // namespace

bool IsHeapOverflowCode(BrmResult code) {
  for (BrmResult heap : kHeapOverflowCodes) {
    if (heap == code) return true;
  }
  return false;
}

bool IsDiskOverflowCode(BrmResult code, uint32_t freeBytes) {
  if (code == wdmErrLowStorage || code == vfileErrOutOfStorageSpace) return true;
  // A failed creation can have other causes, so it counts only while space is short: 999 free
  // bytes give true, 1000 give false.
  return code == vfileErrCantCreateFile && freeBytes < kLowStorageBytes;
}
