#include "lettrino-engine/store/drawing/DBSEShape.h"

#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

BrmResult DBSEShape::ReadBSEData(wdFBSE* entry) {
  if (entry == nullptr) return generalErrNULLPointer;
  return ReadAt(0, entry->bytes, wdFBSE::kSize);
}

BrmResult DBSEShape::GetBlipHeader(uint32_t* word) {
  if (word == nullptr) return generalErrNULLPointer;
  if (GetLength() < wdFBSE::kSize) return wdmErrCantParseEscherData;
  // Writers put the picture record inside the entry or right behind it: the word is read wherever
  // the buffer holds it.
  uint8_t bytes[4] = {};
  BrmResult result = buffer->SetPosition(0, static_cast<int64_t>(GetBlipPosition()));
  if (result == wdmErrFilePositionError) return wdmErrCantParseEscherData;
  if (result == NO_ERROR) result = lists::ReadExact(buffer, bytes, sizeof bytes, wdmErrCantParseEscherData);
  if (result == NO_ERROR) *word = DByteView(bytes, sizeof bytes).U32(0);
  return result;
}

}  // namespace lettrino
