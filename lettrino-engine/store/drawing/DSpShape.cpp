/*
 * Reads the shape id on first use and keeps it; a failed read is not remembered and is repeated.
 */
#include "lettrino-engine/store/drawing/DSpShape.h"

namespace lettrino {

BrmResult DSpShape::GetSpid(uint32_t* spid) {
  if (spid == nullptr) return generalErrNULLPointer;
  if (!spidRead) {
    BrmResult result = ReadU32At(0, &cachedSpid);
    if (result != NO_ERROR) return result;
    spidRead = true;
  }
  *spid = cachedSpid;
  return NO_ERROR;
}

}  // namespace lettrino
