#include "lettrino-engine/store/drawing/DBSEShape.h"

namespace lettrino {

BrmResult DBSEShape::ReadBSEData(wdFBSE* entry) {
  if (entry == nullptr) return generalErrNULLPointer;
  return ReadAt(0, entry->bytes, wdFBSE::kSize);
}

BrmResult DBSEShape::GetBlipHeader(uint32_t* word) {
  if (word == nullptr) return generalErrNULLPointer;
  return ReadU32At(wdFBSE::kSize, word);
}

}  // namespace lettrino
