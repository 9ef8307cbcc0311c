// The package's pictures as small ids: each picture part path gets the index of its entry, kept for as
// long as the package is open. Paths compare byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DXmlPicTable {
 public:
  DXmlPicTable() = default;
  ~DXmlPicTable();
  DXmlPicTable(const DXmlPicTable&) = delete;
  DXmlPicTable& operator=(const DXmlPicTable&) = delete;

  // The id of the path; a new path is copied in. ssdmErrMemoryError leaves the table as it was.
  BrmResult AddPic(const char* path, uint32_t* id);
  // The path as first added (borrowed); ssdmErrInvalidPictureIndex and *path untouched past the count.
  BrmResult GetPic(uint32_t id, const char** path) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(paths.size()); }

 private:
  std::vector<char*> paths;
};

}  // namespace lanternarium
