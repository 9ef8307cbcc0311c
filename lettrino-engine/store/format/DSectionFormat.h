// The section format: page width and height, with set and indeterminate masks.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

// Holds only numbers, so unlike DCharFormat it can be copied by assignment, which Copy relies on.
// The fields have no initialisers of their own and get their first values from Clear in the
// constructor.
class DSectionFormat {
 public:
  enum Attribute : unsigned { kPageWidth = 0, kPageHeight = 1 };

  DSectionFormat() { Clear(); }

  // An unknown attribute gives 0, so the getters answer false and the setters leave both masks
  // unchanged.
  static uint32_t AttributeToFlag(unsigned attribute) {
    return attribute == kPageWidth ? 1u : attribute == kPageHeight ? 2u : 0u;
  }
  bool GetAttributeChange(unsigned attribute) const { return (changeMask & AttributeToFlag(attribute)) != 0; }
  bool GetAttributeIndeterminate(unsigned attribute) const {
    return (indeterminateMask & AttributeToFlag(attribute)) != 0;
  }
  void SetAttributeIndeterminate(unsigned attribute, bool on);
  void SetAttributeChange(unsigned attribute, bool on);

  void Clear();
  void ApplyChangedAttributes(const DSectionFormat& other);
  BrmResult Copy(const DSectionFormat& other);
  BrmResult IsEqual(const DSectionFormat& other, bool* equal) const;

  uint32_t changeMask;
  uint32_t indeterminateMask;
  int16_t pageWidth;
  int16_t pageHeight;
};

}  // namespace lettrino
