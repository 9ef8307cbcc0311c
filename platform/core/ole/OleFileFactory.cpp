/*
 * Serves as the C entry to storage objects: opening builds a DOleStorage, and a failed Init leaves
 * the caller's pointer untouched.
 */
#include "platform/core/ole/OleFileFactory.h"

#include <new>

#include "platform/core/ole/DOleStorage.h"

extern "C" BrmResult CreateOleFile(VFile*, IBrmStorage**) { return generalErrNotImplemented; }

extern "C" BrmResult OpenOleFile(VFile* file, IBrmStorage** storage) {
  if (storage == nullptr) return generalErrInvalidParameter;
  DOleStorage* created = new (std::nothrow) DOleStorage();
  if (created == nullptr) return oleErrMemoryAllocationErr;
  const BrmResult result = created->Init(file);
  if (result != 0) {
    // Release rather than delete, as destruction belongs to the count.
    created->Release();
    return result;
  }
  *storage = created;
  return 0;
}
