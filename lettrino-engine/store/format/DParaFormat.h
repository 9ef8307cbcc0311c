// The paragraph format the model exchanges with the view and the C interface, with its set and
// indeterminate masks.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

class DParaFormat {
 public:
  enum Attribute : unsigned {
    kAlignment = 0,
    kLeftIndent = 1,
    kRightIndent = 2,
    kFirstLineIndent = 3,
    kHangingIndent = 4,
    kSpaceBefore = 5,
    kSpaceAfter = 6,
    kLineSpacing = 7,
    kListLevel = 8,
    kList = 9,
    kUnusedAttribute = 10,
    kStyleIndex = 11,
    kIstd = 12,
  };
  static constexpr int32_t kNoStyle = 0x7FFF7FFF;

  DParaFormat() { Clear(); }

  static uint32_t AttributeToFlag(unsigned attribute);
  bool GetAttributeChange(unsigned attribute) const { return (changeMask & AttributeToFlag(attribute)) != 0; }
  bool GetAttributeIndeterminate(unsigned attribute) const {
    return (indeterminateMask & AttributeToFlag(attribute)) != 0;
  }
  void SetAttributeIndeterminate(unsigned attribute, bool on);
  void SetAttributeChange(unsigned attribute, bool on);

  void Clear();
  void ApplyChangedAttributes(const DParaFormat& other);
  BrmResult Copy(const DParaFormat& other);
  BrmResult IsEqual(const DParaFormat& other, bool* equal) const;

  // Stores the value; exactly wins over at-least.
  void SetLineSpacing(uint32_t value, bool exactly, bool atLeast);
  void GetLineSpacing(uint32_t* value, bool* exactly, bool* atLeast) const;

  uint32_t changeMask;
  uint32_t indeterminateMask;
  int32_t alignment;
  int32_t leftIndent;
  int32_t rightIndent;
  int32_t firstLineIndent;
  int32_t hangingIndent;
  int32_t spaceBefore;
  int32_t spaceAfter;
  uint32_t lineSpacing;
  uint8_t lineSpacingExactly;
  uint8_t lineSpacingAtLeast;
  uint8_t listLevel;  // level + 1, 0 none
  uint16_t list;      // list override index, 0 none
  int32_t styleIndex;
  int32_t istd;
};

}  // namespace lettrino
