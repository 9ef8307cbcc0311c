// The header in front of every drawing record: a word holding the version (bits 0-3), the instance
// (bits 4-15) and the record type (bits 16-31), then the length of the data that follows.
#pragma once

#include <cstdint>

namespace lettrino {

struct wdMSOFBH {
  static constexpr uint32_t kSize = 8;

  uint32_t verInstanceType = 0;
  uint32_t length = 0;

  uint16_t Type() const { return static_cast<uint16_t>(verInstanceType >> 16); }
  uint16_t Instance() const { return static_cast<uint16_t>((verInstanceType >> 4) & 0xFFF); }
};

// The record types the drawing tree knows.
namespace escher {
constexpr uint16_t kDggContainer = 0xF000;
constexpr uint16_t kBstoreContainer = 0xF001;
constexpr uint16_t kDgContainer = 0xF002;
constexpr uint16_t kSpgrContainer = 0xF003;
constexpr uint16_t kSpContainer = 0xF004;
constexpr uint16_t kFBSE = 0xF007;
constexpr uint16_t kFSP = 0xF00A;
constexpr uint16_t kFOPT = 0xF00B;
constexpr uint16_t kClientTextbox = 0xF00D;
// A second drawing-group type, taken as one only at the top level.
constexpr uint16_t kDggContainerOther = 0xF00E;
constexpr uint16_t kChildAnchor = 0xF00F;
// Types below this are no record: the bytes are passed over one at a time.
constexpr uint16_t kFirstType = 0xF000;
// Picture records in the blip store: the range of their types.
constexpr uint16_t kFirstBlip = 0xF018;
constexpr uint16_t kLastBlip = 0xF117;
// The property of a shape's options that names its picture in the blip store (counting from 1).
constexpr uint16_t kPropertyBlipIndex = 0x0104;
// Ids, positions and indexes not (yet) known.
constexpr uint32_t kUnset = 0x7FFF7FFF;
}  // namespace escher

}  // namespace lettrino
