// Where the working-file manager draws the numbers of its working files and records the change files a
// recovery has to find: the document's saved state.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

class IPartNumberSource {
 public:
  // The next number for a working file or a new part's name (200 and on), never handed out before.
  virtual BrmResult GetNextTempFileID(uint32_t* id) = 0;
  // Records that the change file of that number exists.
  virtual BrmResult AddRecoverableFile(uint32_t id) = 0;

 protected:
  ~IPartNumberSource() = default;
};

}  // namespace lanternarium
