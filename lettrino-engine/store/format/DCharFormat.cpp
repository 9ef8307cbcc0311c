/*
 * Keeps character attributes as plain values, with one bit mask for attributes that were set and
 * one for those that are indeterminate. Two formats combine in two ways: ApplyChangedAttributes
 * compares values and marks what differs, while MergeAttributes follows the other format's change
 * mask. The background setters write values only, so a caller that wants the change recorded must
 * also mark kBackground.
 */
#include "lettrino-engine/store/format/DCharFormat.h"

namespace lettrino {

// The bit order does not follow the enum order, so the table cannot be replaced by a shift.
// kSuperscript and kSubscript share 0x0800 because both describe verticalPosition, so marking or
// testing one does the same for the other. An attribute of 15 or more gives 0, which makes the
// setters do nothing and the getters answer false.
uint32_t DCharFormat::AttributeToFlag(unsigned attribute) {
  static const uint32_t kFlags[15] = {0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800, 0x0800,
                                      0x0008, 0x0010, 0x0001, 0x0002, 0x0004, 0x2000, 0x1000};
  return attribute < 15 ? kFlags[attribute] : 0;
}

void DCharFormat::SetAttributeIndeterminate(unsigned attribute, bool on) {
  if (on) indeterminateMask |= AttributeToFlag(attribute);
  else indeterminateMask &= ~AttributeToFlag(attribute);
}

void DCharFormat::SetAttributeChange(unsigned attribute, bool on) {
  // Setting or withdrawing a change both settle the attribute, so the indeterminate mark goes in
  // either case.
  SetAttributeIndeterminate(attribute, false);
  if (on) changeMask |= AttributeToFlag(attribute);
  else changeMask &= ~AttributeToFlag(attribute);
}

void DCharFormat::Clear() {
  changeMask = 0;
  indeterminateMask = 0;
  bold = italic = strike = doubleStrike = smallCaps = allCaps = 0;
  verticalPosition = 0;
  underline = 0;
  colour = 0;
  // 0 is a real colour value here, so "no highlight" and "no shade background" need kNoColour
  // instead.
  highlight = kNoColour;
  shadeForeground = 0;
  shadeBackground = kNoColour;
  shadePattern = 0;
  // Counted in half points, so 24 is 12 points.
  size = 24;
  fontIndex = 0;
  fontName.Clear();
  allScripts = 0;
  styleIndex = kNoStyle;
}

bool DCharFormat::SameBackground(const DCharFormat& other) const {
  return highlight == other.highlight && shadeForeground == other.shadeForeground &&
         shadeBackground == other.shadeBackground && shadePattern == other.shadePattern;
}

void DCharFormat::CopyBackground(const DCharFormat& other) {
  highlight = other.highlight;
  shadeForeground = other.shadeForeground;
  shadeBackground = other.shadeBackground;
  shadePattern = other.shadePattern;
}

namespace {
// Equal values return early and leave both masks as they were, so an indeterminate mark on an
// attribute whose stored value happens to match survives.
template <typename T>
void TakeIfDifferent(DCharFormat* self, T* mine, T theirs, unsigned attribute) {
  if (*mine == theirs) return;
  *mine = theirs;
  self->SetAttributeChange(attribute, true);
}
}  // namespace

// Looks at the values in other and ignores its change mask. Applying a freshly cleared format
// therefore resets bold, size and the like to their defaults and marks each one that differed.
void DCharFormat::ApplyChangedAttributes(const DCharFormat& other) {
  TakeIfDifferent(this, &bold, other.bold, kBold);
  TakeIfDifferent(this, &italic, other.italic, kItalic);
  TakeIfDifferent(this, &strike, other.strike, kStrike);
  TakeIfDifferent(this, &doubleStrike, other.doubleStrike, kDoubleStrike);
  TakeIfDifferent(this, &smallCaps, other.smallCaps, kSmallCaps);
  TakeIfDifferent(this, &allCaps, other.allCaps, kAllCaps);
  if (verticalPosition != other.verticalPosition) {
    verticalPosition = other.verticalPosition;
    // At least one of the two tests holds for any position: 1 passes the first, 2 the second and 0
    // both. As the two attributes share a flag, the change is recorded in each case.
    if (verticalPosition != 2) SetAttributeChange(kSuperscript, true);
    if (verticalPosition != 1) SetAttributeChange(kSubscript, true);
  }
  TakeIfDifferent(this, &underline, other.underline, kUnderline);
  TakeIfDifferent(this, &colour, other.colour, kColour);
  if (!SameBackground(other)) {
    CopyBackground(other);
    SetAttributeChange(kBackground, true);
  }
  TakeIfDifferent(this, &size, other.size, kSize);
  TakeIfDifferent(this, &fontIndex, other.fontIndex, kFontIndex);
  // An empty name in other means no name was given, so the current one stays.
  if (other.fontName.GetNumBytes() != 0 && !fontName.IsEqual(other.fontName, true)) {
    fontName.Copy(other.fontName);
    // Conversion runs on this object's copy because other is const.
    fontName.Convert(VString::kEncodingWindows1252);
    SetAttributeChange(kFontName, true);
  }
  // No attribute stands for allScripts, so it is taken over without a mark.
  allScripts = other.allScripts;
  // kNoStyle in other means the style is unknown, and must not replace a known one.
  if (other.styleIndex != kNoStyle) TakeIfDifferent(this, &styleIndex, other.styleIndex, kStyle);
}

// Takes over what other has marked as changed, even when the values already agree, and marks it
// here too. Attributes that other has not marked keep their value and their flags.
void DCharFormat::MergeAttributes(const DCharFormat& other) {
  struct Flag {
    unsigned attribute;
    // A pointer to member lets one loop serve the uint8_t fields; wider fields cannot join this
    // table and are handled one by one below.
    uint8_t DCharFormat::*field;
  };
  static const Flag kFlags[] = {{kBold, &DCharFormat::bold},           {kItalic, &DCharFormat::italic},
                                {kStrike, &DCharFormat::strike},       {kDoubleStrike, &DCharFormat::doubleStrike},
                                {kSmallCaps, &DCharFormat::smallCaps}, {kAllCaps, &DCharFormat::allCaps},
                                {kUnderline, &DCharFormat::underline}};
  for (const Flag& f : kFlags) {
    if (!other.GetAttributeChange(f.attribute)) continue;
    this->*f.field = other.*f.field;
    SetAttributeChange(f.attribute, true);
  }
  // Through the shared flag this test also catches a subscript change, and verticalPosition
  // carries which of the two it is.
  if (other.GetAttributeChange(kSuperscript)) {
    verticalPosition = other.verticalPosition;
    SetAttributeChange(kSuperscript, true);
  }
  if (other.GetAttributeChange(kColour)) {
    colour = other.colour;
    SetAttributeChange(kColour, true);
  }
  if (other.GetAttributeChange(kBackground)) {
    CopyBackground(other);
    SetAttributeChange(kBackground, true);
  }
  if (other.GetAttributeChange(kFontIndex)) {
    fontIndex = other.fontIndex;
    SetAttributeChange(kFontIndex, true);
  }
  if (other.GetAttributeChange(kSize)) {
    size = other.size;
    SetAttributeChange(kSize, true);
  }
  if (other.GetAttributeChange(kStyle)) {
    styleIndex = other.styleIndex;
    SetAttributeChange(kStyle, true);
  }
  if (other.GetAttributeChange(kFontName)) {
    fontName.Copy(other.fontName);
    SetAttributeChange(kFontName, true);
  }
}

// Copies field by field because assignment is deleted. The masks are taken as they stand, without
// SetAttributeChange, so indeterminate marks survive the copy. The name comes last since its copy
// returns a result; on failure the other fields have already been replaced.
BrmResult DCharFormat::Copy(const DCharFormat& other) {
  if (this == &other) return NO_ERROR;
  changeMask = other.changeMask;
  indeterminateMask = other.indeterminateMask;
  bold = other.bold;
  italic = other.italic;
  strike = other.strike;
  doubleStrike = other.doubleStrike;
  smallCaps = other.smallCaps;
  allCaps = other.allCaps;
  verticalPosition = other.verticalPosition;
  underline = other.underline;
  colour = other.colour;
  CopyBackground(other);
  size = other.size;
  fontIndex = other.fontIndex;
  allScripts = other.allScripts;
  styleIndex = other.styleIndex;
  if (other.GetAttributeChange(kFontName)) return fontName.Copy(other.fontName);
  return NO_ERROR;
}

// The answer goes to equal and the return value only reports whether the comparison ran. Masks
// count too, so two formats with the same values but different marks are unequal.
BrmResult DCharFormat::IsEqual(const DCharFormat& other, bool* equal) const {
  if (equal == nullptr) return generalErrNULLPointer;
  *equal = changeMask == other.changeMask && indeterminateMask == other.indeterminateMask && bold == other.bold &&
           italic == other.italic && strike == other.strike && doubleStrike == other.doubleStrike &&
           smallCaps == other.smallCaps && allCaps == other.allCaps &&
           verticalPosition == other.verticalPosition && underline == other.underline && colour == other.colour &&
           SameBackground(other) && size == other.size && fontIndex == other.fontIndex &&
           allScripts == other.allScripts && styleIndex == other.styleIndex &&
           fontName.IsEqual(other.fontName, true);
  return NO_ERROR;
}

// A null pointer leaves that part unchanged, which lets a caller alter the pattern alone, for
// instance.
void DCharFormat::SetAdvancedTextBackground(const uint32_t* newHighlight, const uint32_t* foreground,
                                            const uint32_t* background, const uint16_t* pattern) {
  if (newHighlight) highlight = *newHighlight;
  if (foreground) shadeForeground = *foreground;
  if (background) shadeBackground = *background;
  if (pattern) shadePattern = *pattern;
}

void DCharFormat::GetAdvancedTextBackground(uint32_t* outHighlight, uint32_t* foreground, uint32_t* background,
                                            uint16_t* pattern) const {
  if (outHighlight) *outHighlight = highlight;
  if (foreground) *foreground = shadeForeground;
  if (background) *background = shadeBackground;
  if (pattern) *pattern = shadePattern;
}

// Highlight, foreground and pattern are reset so that GetSimpleTextBackground falls through to
// shadeBackground and returns the colour given here.
void DCharFormat::SetSimpleTextBackground(uint32_t newColour) {
  highlight = kNoColour;
  shadeForeground = 0;
  shadeBackground = newColour;
  shadePattern = 0;
}

bool DCharFormat::UseForegroundShade(unsigned pattern) {
  return pattern == 1 || (pattern >= 9 && pattern <= 13) || (pattern >= 48 && pattern <= 62);
}

// Reduces four values to one colour. A highlight hides any shading; otherwise the pattern picks
// the side, so pattern 9 gives the foreground and pattern 8 the background. A cleared format has
// pattern 0 and returns kNoColour.
uint32_t DCharFormat::GetSimpleTextBackground() const {
  if (highlight != kNoColour) return highlight;
  if (shadeForeground == 0 && shadeBackground == 0) return 0;
  return UseForegroundShade(shadePattern) ? shadeForeground : shadeBackground;
}

}  // namespace lettrino
