// Hands out the predefined list formats of each kind and the distinct list formats a document uses.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/IListFormat.h"

namespace lettrino {

class IListManager {
 public:
  virtual ~IListManager() = default;
  virtual BrmResult GetUniqueListCount(ltn_list_format_type type, uint32_t* count) = 0;
  // The format handed out carries a reference for the caller; none (and 0) for an index beyond them.
  virtual BrmResult GetUniqueListFormat(ltn_list_format_type type, uint32_t index, IListFormat** format) = 0;
  virtual BrmResult GetDefaultListFormat(ltn_list_format_type type, IListFormat** format) = 0;
};

}  // namespace lettrino
