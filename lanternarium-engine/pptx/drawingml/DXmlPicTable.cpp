/*
 * Numbers picture paths by their position in a list, searching it in order and appending a copy
 * when a path is new. The list owns the copies, so a path from GetPic must not be freed or used
 * after the table is gone.
 */
#include "lanternarium-engine/pptx/drawingml/DXmlPicTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace lanternarium {

DXmlPicTable::~DXmlPicTable() {
  for (char* path : paths) std::free(path);
}

BrmResult DXmlPicTable::AddPic(const char* path, uint32_t* id) {
  if (path == nullptr) return ssdmErrNULLPointer;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (std::strcmp(paths[k], path) != 0) continue;
    if (id != nullptr) *id = static_cast<uint32_t>(k);
    return NO_ERROR;
  }
  char* copy = strdup(path);
  if (copy == nullptr) return ssdmErrMemoryError;
  try {
    paths.push_back(copy);
  } catch (const std::bad_alloc&) {
    // The list did not take the copy, so it is released here.
    std::free(copy);
    return ssdmErrMemoryError;
  }
  if (id != nullptr) *id = static_cast<uint32_t>(paths.size() - 1);
  return NO_ERROR;
}

BrmResult DXmlPicTable::GetPic(uint32_t id, const char** path) const {
  if (id >= paths.size()) return ssdmErrInvalidPictureIndex;
  if (path != nullptr) *path = paths[id];
  return NO_ERROR;
}

}  // namespace lanternarium
