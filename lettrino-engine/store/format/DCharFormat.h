// The character format the model exchanges with the view and the C interface: attribute values
// plus a mask of the attributes that are set and a mask of those that differ across a selection.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"

namespace lettrino {

class DCharFormat {
 public:
  enum Attribute : unsigned {
    kBold = 0,
    kItalic = 1,
    kStrike = 2,
    kDoubleStrike = 3,
    kSmallCaps = 4,
    kAllCaps = 5,
    kSuperscript = 6,
    kSubscript = 7,
    kColour = 8,
    kBackground = 9,
    kFontIndex = 10,
    kSize = 11,
    kUnderline = 12,
    kStyle = 13,
    kFontName = 14,
  };
  static constexpr int32_t kNoStyle = 0x7FFF7FFF;
  static constexpr uint32_t kNoColour = 0xFFFFFF;

  DCharFormat() { Clear(); }
  DCharFormat(const DCharFormat&) = delete;
  DCharFormat& operator=(const DCharFormat&) = delete;

  static uint32_t AttributeToFlag(unsigned attribute);
  bool GetAttributeChange(unsigned attribute) const { return (changeMask & AttributeToFlag(attribute)) != 0; }
  bool GetAttributeIndeterminate(unsigned attribute) const {
    return (indeterminateMask & AttributeToFlag(attribute)) != 0;
  }
  void SetAttributeIndeterminate(unsigned attribute, bool on);
  void SetAttributeChange(unsigned attribute, bool on);

  void Clear();
  void ApplyChangedAttributes(const DCharFormat& other);
  void MergeAttributes(const DCharFormat& other);
  BrmResult Copy(const DCharFormat& other);
  BrmResult IsEqual(const DCharFormat& other, bool* equal) const;

  void SetAdvancedTextBackground(const uint32_t* highlight, const uint32_t* foreground, const uint32_t* background,
                                 const uint16_t* pattern);
  void GetAdvancedTextBackground(uint32_t* highlight, uint32_t* foreground, uint32_t* background,
                                 uint16_t* pattern) const;
  void SetSimpleTextBackground(uint32_t colour);
  uint32_t GetSimpleTextBackground() const;
  // Whether a shading pattern shows its foreground colour rather than its background.
  static bool UseForegroundShade(unsigned pattern);

  uint32_t changeMask;
  uint32_t indeterminateMask;
  uint8_t bold;
  uint8_t italic;
  uint8_t strike;
  uint8_t doubleStrike;
  uint8_t smallCaps;
  uint8_t allCaps;
  int8_t verticalPosition;  // 0 normal, 1 superscript, 2 subscript
  uint8_t underline;
  uint32_t colour;
  uint32_t highlight;
  uint32_t shadeForeground;
  uint32_t shadeBackground;
  uint16_t shadePattern;
  uint32_t size;  // half points
  uint16_t fontIndex;
  VString fontName;
  uint8_t allScripts;
  int32_t styleIndex;

 private:
  bool SameBackground(const DCharFormat& other) const;
  void CopyBackground(const DCharFormat& other);
};

}  // namespace lettrino
