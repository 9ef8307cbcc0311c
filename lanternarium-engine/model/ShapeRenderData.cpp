/*
 * Finds the slot of a shape property and resets a shape's property set. A slot is an id's position
 * in the table, which must stay in step with the PropSlot enum: 0x0181 is the sixth id, so it has
 * slot 5, kSlotFillColor.
 */
#include "lanternarium-engine/model/ShapeRenderData.h"

#include <cstring>

namespace lanternarium {
namespace {

// Property ids by slot; the slots after the table stay unused.
constexpr uint16_t kSlotIds[] = {
    0x0104, 0x0105, 0x0106, 0x0107, 0x0180, 0x0181, 0x0183, 0x0186, 0x018B, 0x018C, 0x018F,
    0x0190, 0x01BB, 0x01BF, 0x01C0, 0x01C2, 0x01CB, 0x01CE, 0x01D0, 0x01D1, 0x01D2, 0x01D3,
    0x01D4, 0x01D5, 0x01D6, 0x01D7, 0x01FC, 0x01FF, 0x0201, 0x0301, 0x033F, 0x0081, 0x0082,
    0x0083, 0x0084, 0x0087, 0x0085, 0x0100, 0x0101, 0x0102, 0x0103,
};
static_assert(sizeof kSlotIds / sizeof kSlotIds[0] <= kPropSlotCount, "more ids than slots");

void SetDefault(dff_prop* props, int slot, uint32_t value) {
  // Marked as default as well as set, so that it can be told from a value the shape gave.
  props[slot].flags = kPropSet | kPropDefault;
  props[slot].value = value;
  props[slot].mask = 0xFFFF0000u;
}

}  // namespace

// Nothing is masked off here, so an id with higher bits still set gives -1.
int GetPropIndex(int id) {
  for (unsigned slot = 0; slot < sizeof kSlotIds / sizeof kSlotIds[0]; ++slot)
    if (kSlotIds[slot] == id) return static_cast<int>(slot);
  return -1;
}

void InitializePropSet(dff_prop* props) {
  if (props == nullptr) return;
  std::memset(props, 0, sizeof(dff_prop) * kPropSlotCount);
  SetDefault(props, kSlotFillColor, 0xFFFFFF);
  SetDefault(props, kSlotFillBooleans, 0x1C);
  SetDefault(props, kSlotLineBooleans, 0x1E);
  SetDefault(props, kSlotShapeBooleans, 0);
}

}  // namespace lanternarium
