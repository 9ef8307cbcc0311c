// Told how far a find or replace has come; it can stop the search.
#pragma once

#include "platform/core/ResultCodes.h"

namespace lettrino {

class IFindCallback {
 public:
  // fraction: the search position divided by the end of the range searched. Setting *stop ends the
  // search with status 5; a result other than 0 ends it with that result.
  virtual BrmResult Progress(float fraction, bool* stop) = 0;

 protected:
  ~IFindCallback() = default;
};

}  // namespace lettrino
