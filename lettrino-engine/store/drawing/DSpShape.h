// A shape's FSP record: the shape id (the first four bytes), read once and kept.
#pragma once

#include "lettrino-engine/store/drawing/DShape.h"

namespace lettrino {

class DSpShape : public DShape {
 public:
  // wdmErrCantParseEscherData when the record is too short to hold an id.
  BrmResult GetSpid(uint32_t* spid);

 private:
  uint32_t cachedSpid = escher::kUnset;
  bool spidRead = false;
};

}  // namespace lettrino
