/*
 * Scans a shape's property table in file order for the blip index property and stops at the first
 * match, reading one entry at a time from the shared buffer.
 */
#include "lettrino-engine/store/drawing/DOPTShape.h"

#include <algorithm>

#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {
constexpr uint32_t kDOPTShapeEntrySize = 6;
// Keeps the low 14 bits, the property id, and drops the two flag bits above it: 0x4104 becomes
// 0x0104.
constexpr uint16_t kDOPTShapeIdMask = 0x3FFF;
}  // namespace

// An instance of 5 over 12 bytes of data gives min(5, 2) = 2 entries.
uint32_t DOPTShape::GetPropertyCount() const { return std::min<uint32_t>(GetInstance(), GetLength() / kDOPTShapeEntrySize); }

BrmResult DOPTShape::IsAPOGraphic(bool* isGraphic, uint32_t* blipIndex) {
  if (isGraphic == nullptr || blipIndex == nullptr) return generalErrNULLPointer;
  *isGraphic = false;
  *blipIndex = escher::kUnset;
  const uint32_t count = GetPropertyCount();
  if (count == 0) return NO_ERROR;
  // One positioning is enough, as each read continues where the last ended.
  BrmResult result = Reset();
  for (uint32_t i = 0; result == NO_ERROR && i < count; ++i) {
    uint8_t entry[kDOPTShapeEntrySize] = {};
    result = lists::ReadExact(buffer, entry, sizeof entry, wdmErrCantParseEscherData);
    if (result != NO_ERROR) break;
    const DByteView view(entry, sizeof entry);
    if ((view.U16(0) & kDOPTShapeIdMask) == escher::kPropertyBlipIndex) {
      *isGraphic = true;
      *blipIndex = view.U32(2);
      return NO_ERROR;
    }
  }
  return result;
}

}  // namespace lettrino
